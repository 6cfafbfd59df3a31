/*
 * Walks a window's own objects and gives each tagged control of a known kind the text LookupUIText
 * returns for its tag; TranslateActions does the same for a given list of actions. TranslateForm
 * first gathers the window's objects through collectOwned, then picks out the labels among them so
 * that a tagged line edit can reach its buddy label, then handles each object by its kind. A menu
 * or an action is changed only when it sits in a menu or menu bar. Both functions return at once
 * while LanguageTexts() tests false.
 */
#include "formtranslation.h"

#include "core/language.h"
#include "core/uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <exception>

namespace {

// True when any object the action is associated with is a QMenu or QMenuBar; an action that only
// sits on a toolbar or in a window's own action list gives false.
bool sitsInMenu(const QAction* action)
{
    const QList<QObject*> places = action->associatedObjects();
    return std::any_of(places.begin(), places.end(),
                       [](QObject* o) { return qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o); });
}

// The objects that belong to a window: its descendants, without those of
// other windows parented to it. Menus are windows of their own in Qt but
// belong to the window that holds them.
void collectOwned(const QObject* parent, QList<QObject*>& owned)
{
    // Depth first, parent before children; a child window that is not a menu is skipped together
    // with its whole subtree, so a dialog parented to this window keeps its own captions.
    for (QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget))
            continue;
        owned.append(child);
        collectOwned(child, owned);
    }
}

// The tab of a page of a QTabWidget takes the page's caption.
void setTabCaption(QWidget* page, const QString& text)
{
    // A page sits inside the tab widget's internal stack, so its direct parent is not the
    // QTabWidget; the climb goes up to the first one.
    for (QWidget* p = page->parentWidget(); p; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            const int index = tabs->indexOf(page);
            if (index >= 0)
                tabs->setTabText(index, text);
            // Stops at the first QTabWidget even when indexOf gives -1, so a tagged button inside
            // a page never renames the page's tab or an outer one.
            return;
        }
    }
}

} // namespace

void TranslateForm(QWidget* window)
{
    if (!LanguageTexts() || !window)
        return;
    QList<QObject*> owned;
    collectOwned(window, owned);

    // Gathered once beforehand, so that each tagged QLineEdit can find the labels whose buddy it
    // is without walking the window again.
    QList<QLabel*> labels;
    for (QObject* o : owned)
        if (auto* label = qobject_cast<QLabel*>(o))
            labels.append(label);

    for (QObject* o : owned) {
        const int id = Tag(o);
        // Ids of 100 and below are never translated.
        if (id <= 100)
            continue;
        const QString text = LookupUIText(id);

        // A submenu takes its title only when its menuAction sits in a menu or bar, so a
        // free-standing popup keeps its title even when tagged; continue skips the widget cases
        // and setTabCaption.
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (sitsInMenu(menu->menuAction()))
                menu->setTitle(text);
            continue;
        }
        if (auto* action = qobject_cast<QAction*>(o)) {
            if (!action->isSeparator() && sitsInMenu(action))
                action->setText(text);
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(o);
        if (!widget)
            continue;
        // A widget of none of these kinds still reaches setTabCaption, which is how a tagged plain
        // QWidget page renames its tab.
        if (auto* b = qobject_cast<QPushButton*>(widget))
            b->setText(text);
        else if (auto* t = qobject_cast<QToolButton*>(widget))
            t->setText(text);
        else if (auto* c = qobject_cast<QCheckBox*>(widget))
            c->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            g->setTitle(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            for (QLabel* label : labels)
                if (label->buddy() == edit)
                    label->setText(text);
        }
        // Runs for every tagged widget, including those just given text; it changes a tab only
        // when the widget is itself a page.
        setTabCaption(widget, text);
    }
}

void TranslateActions(const QList<QAction*>& actions)
{
    if (!LanguageTexts())
        return;
    try {
        for (QAction* action : actions)
            if (action && Tag(action) > 100)
                action->setText(LookupUIText(Tag(action)));
    } catch (const std::exception&) {
        // The walk ends at the first error; what was set stays.
    }
}
