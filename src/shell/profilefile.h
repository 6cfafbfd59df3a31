#pragma once
// The profile (INI) file: our own reader and writer with the semantics the
// settings file needs. QSettings does not fit: it changes the letter case of
// keys, escapes values, reorders sections and drops what it does not know.
//
// Format: a line "[Section]" starts a section; each line "Key=Value" below it
// is one entry. Blanks around section names, keys and values are ignored.
// Any other line (comments, blank lines, text before the first section) and
// every section and key the program does not know are kept as they are when
// the file is written again.
//
// - Sections and keys are found without regard to letter case; of two equal
//   ones the first counts. A key that exists keeps its letter case when its
//   value is rewritten; a new section or key is appended in the letter case
//   of the write (a new key after the last line of its section).
// - Lines end with LF, CR LF or CR. A file is written with the line ending of
//   the file it was read from (LF for a new file), as UTF-8 (with a byte-order
//   mark when the file had one).
// - A file that is valid UTF-8 is read as UTF-8; any other file as
//   Windows-1252 (files written by hand on other systems).
// - Integers: decimal text, optionally signed. A text of more than two
//   characters that begins with "0x" (any letter case) is hexadecimal. A text
//   that is no integer, or lies outside 32 bits signed, gives the default.
// - Text: read verbatim up to ReadStringLimit characters.
// - Floats: written as the shortest decimal of up to 15 significant digits
//   with the user's decimal separator (QLocale()), read in the same locale.
//   A float held in 32 bits is widened first, so it is written with the
//   digits of its 32-bit approximation.
//
// Writing: the changes are kept in memory until UpdateFile(), which replaces
// the file as a whole through QSaveFile. A failed write leaves the previous
// file whole and raises EProfileWriteError "Unable to write to <file name>".

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The error of a profile file that could not be written.
class EProfileWriteError : public std::runtime_error {
public:
    explicit EProfileWriteError(const QString& fileName);
    QString FileName() const { return fileName_; }

private:
    QString fileName_;
};

class TProfileFile {
public:
    // Longest text ReadString gives.
    static constexpr qsizetype ReadStringLimit = 2047;
    // Largest file taken. The settings file has about 1 KB; a larger file is
    // left alone (read as empty, never overwritten) rather than filling the
    // memory.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    // Reads the file. A missing file is an empty profile. A file that exists
    // but cannot be read (a folder or device in its place, no permission, too
    // large, a read error) is an empty profile too, but one that UpdateFile
    // never writes over: its contents would be lost.
    explicit TProfileFile(const QString& fileName);
    // A profile with the given contents, as if read from fileName.
    static TProfileFile FromBytes(const QByteArray& bytes, const QString& fileName = QString());

    const QString& FileName() const { return fileName_; }
    // False when the file exists but could not be read.
    bool Readable() const { return readable_; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Names as they stand in the file, in file order (first of equal ones).
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    // A missing key gives the default; an empty value is an empty text.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A missing key, an empty value or text that is no integer gives the
    // default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // A missing key, an empty value or text that is no finite number in the
    // user's locale gives the default.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // Line breaks in a value are written as blanks: a value is one line and
    // can never add keys of its own to the file.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteFloat(const QString& section, const QString& key, double value);

    // The file's contents as UpdateFile would write them.
    QByteArray ToBytes() const;
    // Writes the file; creates its folder when missing. Throws
    // EProfileWriteError when the file cannot be written, and leaves the
    // previous file as it was.
    // While it is written, the temporary file beside it ("<file name>.XXXXXX",
    // six letters or digits) is locked (flock), so that another Duradir
    // tells it from one a kill left behind.
    void UpdateFile() const;

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString text;  // the line as read (Other), or as it will be written
        QString name;  // section name or key, without surrounding blanks
        QString value; // entry's value, without surrounding blanks
    };

    TProfileFile() = default;
    void Parse(const QByteArray& bytes);
    qsizetype FindSection(const QString& section) const; // index of its header line or -1
    qsizetype SectionEnd(qsizetype header) const;        // one past its last line
    qsizetype FindEntry(const QString& section, const QString& key) const;

    QString fileName_;
    bool readable_ = true;
    bool byteOrderMark_ = false;
    QString lineEnd_ = QStringLiteral("\n");
    QList<Line> lines_;
};

// The pieces of the value rules, for the settings table and tests.
std::optional<int> ParseProfileInteger(const QString& text);
// The shortest decimal of up to 15 significant digits in the user's locale.
QString FormatProfileFloat(double value);
std::optional<double> ParseProfileFloat(const QString& text);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252. A leading UTF-8
// byte-order mark is dropped (and reported through byteOrderMark).
QString DecodeProfileText(const QByteArray& bytes, bool* byteOrderMark = nullptr);

// Removes the temporary files that writes of fileName cut short by a kill
// left in its folder: exactly "<name>.XXXXXX" (six letters or digits),
// regular files of this user, and only those no write holds locked now.
// Returns how many were removed.
int RemoveStaleTempFiles(const QString& fileName);
