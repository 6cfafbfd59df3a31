#pragma once
// The language file's walk over a window: the captions of its tagged
// controls and actions from the texts in effect (core/language.h).
//
// How the control kinds map onto Qt (TranslateForm). A control carries its
// text id with SetTag(control, id); only ids above 100 are translated, and
// only on these kinds, whatever else is tagged stays as it is:
//   - QPushButton, QLabel, QToolButton, QCheckBox: setText().
//     A speed button, picture or not, is a QToolButton.
//     A panel that shows a caption is a QLabel (give it a frame, centre the
//     text and fill its background as the design asks); a plain QFrame or
//     QWidget used as a container has no caption and is left alone.
//   - Menu item: a QAction (not a separator) that sits in a QMenu or a
//     QMenuBar gets setText(); a submenu ("File", "Unit") carries the tag on
//     its QMenu, which gets setTitle(). The menu bar itself and a popup menu
//     that hangs in no menu are left alone, and so is a QAction that sits in
//     no menu (a shortcut-only action, a toolbar action): that is an action
//     of the window's action list, translated by TranslateActions.
//   - Group box, radio group, category panel: a QGroupBox, setTitle().
//   - Tab sheet (either kit): the page widget of a QTabWidget carries the tag;
//     its tab gets setTabText().
//   - Labelled edit: a QLineEdit whose label is a QLabel with the edit as its
//     buddy (QLabel::setBuddy, or QFormLayout::addRow(text, edit), which sets
//     it). The tag is on the QLineEdit; its label's text changes, never the
//     edit's own text.
// Anything else (QRadioButton, QComboBox, QStatusBar, QMenuBar, QSlider, the
// window itself, ...) is left alone even when tagged.
//
// Which objects belong to a window: all its descendants, its menus and their
// actions included, but not the contents of another window parented to it
// (a dialog or module window created with this window as parent).

#include <QList>

class QAction;
class QWidget;

// Sets the captions of the window's tagged controls of the kinds above to
// LookupUIText(tag); a control whose id has no entry shows the id's digits.
// Does nothing while no language file is in effect.
void TranslateForm(QWidget* window);

// Sets the text of every action with a tag above 100 to LookupUIText(tag)
// (pass the window's actions()). Does nothing while no language file is in
// effect; an error stops the walk silently.
void TranslateActions(const QList<QAction*>& actions);
