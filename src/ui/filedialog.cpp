/*
 * Extends QFileDialog in two ways. In save mode, picking a filter entry makes its suffix the
 * default and rewrites a name already typed. accept() handles a typed name containing a double
 * quote itself: it resolves the name against the shown folder and keeps the result in literal_.
 * ChosenFile prefers literal_ over selectedFiles.
 */
#include "filedialog.h"

#include "core/notices.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

TFileDialog::TFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
    : QFileDialog(parent, caption, folder, filter)
{
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& entry) {
        const QString suffix = FileDialogFilterSuffix(entry);
        if (acceptMode() != QFileDialog::AcceptSave || suffix.isEmpty())
            return;
        // A name typed without extension gets the one of the entry chosen;
        // one typed with an extension gets it replaced.
        setDefaultSuffix(suffix);
        if (QLineEdit* edit = NameEdit(); edit && !edit->text().trimmed().isEmpty())
            edit->setText(SaveNameProposal(edit->text(), entry));
    });
}

QLineEdit* TFileDialog::NameEdit() const
{
    // Null when the dialog has no line edit of that name; callers check for it.
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QString TFileDialog::ChosenFile() const
{
    if (!literal_.isEmpty())
        return literal_;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void TFileDialog::accept()
{
    // Cleared first, so a quoted name from an earlier accept cannot outlive a later ordinary one.
    literal_.clear();
    QLineEdit* edit = NameEdit();
    const QString typed = edit ? edit->text() : QString();
    // Names without a double quote take QFileDialog's own path; a name with one is resolved here
    // relative to the shown folder.
    if (!typed.contains(QLatin1Char('"'))) {
        QFileDialog::accept();
        return;
    }
    const QString path = QDir::cleanPath(QDir(directory().absolutePath()).absoluteFilePath(typed));
    const QFileInfo info(path);
    if (info.isDir()) {
        // A folder typed: go there, as the dialog does.
        setDirectory(path);
        // edit is not null here: typed can hold a quote only when it was read from it.
        edit->clear();
        return;
    }
    if (!info.dir().exists()) {
        MessageDlg(QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(info.path())),
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    // An open dialog needs the file to exist; a save dialog takes a new name.
    if (fileMode() == QFileDialog::ExistingFile && !info.exists()) {
        MessageDlg(QStringLiteral("\"%1\" was not found.").arg(QDir::toNativeSeparators(path)), TMsgDlgType::Warning,
                   mbOK);
        return;
    }
    literal_ = path;
    // QDialog::accept, not QFileDialog's, so the quoted name stands as typed and is what
    // ChosenFile returns.
    QDialog::accept();
}
