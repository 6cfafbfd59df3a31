#pragma once
// The real file dialog behind ExecuteFileDialog (notices.h), over Qt's own
// widget dialog:
//  - the name typed is taken as it is written: Qt's dialog reads a double
//    quote as the start of a list of names ("a" "b") and would save under
//    another name or silently do nothing; here a quote is part of the name;
//  - a save dialog's name follows the type chosen: choosing another entry
//    gives the typed name that entry's extension.

#include <QFileDialog>

class QLineEdit;

class TFileDialog : public QFileDialog {
    Q_OBJECT
public:
    TFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

    // The file chosen: the name typed, as written, in the folder shown (or
    // an absolute name typed), or the file selected in the list.
    QString ChosenFile() const;

    // The name field of the dialog (null if Qt's dialog has none).
    QLineEdit* NameEdit() const;

protected:
    void accept() override;

private:
    QString literal_; // set when the typed name was taken as written
};
