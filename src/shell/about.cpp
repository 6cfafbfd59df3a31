/*
 * Reads the version record out of an ELF program file and formats it for the about box.
 * readVersionRecord first checks the ELF identification, then reads the header to find the section
 * header table and loads the section-name string table. It then walks the section headers for the
 * one named VersionSectionName and decodes the record at that section's offset. Every multi-byte
 * field goes through ElfReader::Number in the file's own byte order, so the host's order does not
 * matter. Any failure gives nullopt, which GetVersionText turns into "NoVersionInfo".
 */
#include "about.h"

#include "core/notices.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <optional>

namespace {

// Reads numbers of either byte order from a file, every read bounded by the
// file's size.
class ElfReader {
public:
    ElfReader(QFile& file, bool bigEndian)
        : file_(file)
        , size_(file.size())
        , bigEndian_(bigEndian)
    {
    }

    std::optional<QByteArray> Bytes(quint64 offset, quint64 count)
    {
        // Comparing count with size minus offset, instead of adding offset and count, cannot wrap
        // around. For example, size 100, offset 90 and count 20 fails because 20 > 10.
        if (offset > quint64(size_) || count > quint64(size_) - offset)
            return std::nullopt;
        if (!file_.seek(qint64(offset)))
            return std::nullopt;
        QByteArray bytes = file_.read(qint64(count));
        if (quint64(bytes.size()) != count)
            return std::nullopt;
        return bytes;
    }

    quint64 Number(const char* p, int width) const
    {
        quint64 v = 0;
        for (int i = 0; i < width; ++i) {
            // For example, the bytes 01 02 give 0x0102 when big-endian and 0x0201 when
            // little-endian.
            const auto b = static_cast<unsigned char>(p[bigEndian_ ? i : width - 1 - i]);
            v = (v << 8) | b;
        }
        return v;
    }

private:
    QFile& file_;
    qint64 size_;
    bool bigEndian_;
};

// These are the ELF section header fields used: sh_name, sh_type, sh_offset and sh_size.
struct Section {
    quint64 nameOffset = 0, type = 0, offset = 0, size = 0;
};

// SHT_NOBITS marks a section that occupies no bytes in the file, so it has nothing to read.
constexpr quint64 SectionTypeNoBits = 8;

std::optional<TVersionRecord> readVersionRecord(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray ident = file.read(16);
    if (ident.size() != 16
        || !ident.startsWith("\x7F"
                             "ELF"))
        return std::nullopt;
    const int elfClass = ident[4]; // 1: 32 bits, 2: 64 bits
    const int elfData = ident[5];  // 1: little endian, 2: big endian
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2))
        return std::nullopt;
    const bool wide = elfClass == 2;
    ElfReader r(file, elfData == 2);

    // The ELF header is 64 bytes in 64-bit files and 52 bytes in 32-bit ones.
    const auto header = r.Bytes(0, wide ? 64 : 52);
    if (!header)
        return std::nullopt;
    const char* h = header->constData();
    // Per the ELF header layout, these fields are e_shoff, e_shentsize, e_shnum and e_shstrndx.
    const quint64 tableOffset = wide ? r.Number(h + 0x28, 8) : r.Number(h + 0x20, 4);
    const quint64 entrySize = r.Number(h + (wide ? 0x3A : 0x2E), 2);
    const quint64 count = r.Number(h + (wide ? 0x3C : 0x30), 2);
    const quint64 namesIndex = r.Number(h + (wide ? 0x3E : 0x32), 2);
    // This is the size of one section header; a smaller declared entry could not hold the fields
    // read below.
    const quint64 minimumEntry = wide ? 64 : 40;
    if (tableOffset == 0 || count == 0 || entrySize < minimumEntry || namesIndex >= count)
        return std::nullopt;

    auto section = [&](quint64 index) -> std::optional<Section> {
        // Only the first minimumEntry bytes of each entry are read, but entries are stepped by the
        // declared entrySize.
        const auto e = r.Bytes(tableOffset + index * entrySize, minimumEntry);
        if (!e)
            return std::nullopt;
        const char* p = e->constData();
        Section s;
        s.nameOffset = r.Number(p, 4);
        s.type = r.Number(p + 4, 4);
        s.offset = wide ? r.Number(p + 24, 8) : r.Number(p + 16, 4);
        s.size = wide ? r.Number(p + 32, 8) : r.Number(p + 20, 4);
        return s;
    };

    const auto names = section(namesIndex);
    // The 16 MiB limit bounds the allocation for the name table.
    if (!names || names->type == SectionTypeNoBits || names->size > 16 * 1024 * 1024)
        return std::nullopt;
    const auto nameTable = r.Bytes(names->offset, names->size);
    if (!nameTable)
        return std::nullopt;

    const QByteArray wanted(VersionSectionName);
    for (quint64 i = 0; i < count; ++i) {
        const auto s = section(i);
        if (!s)
            return std::nullopt;
        if (s->nameOffset >= quint64(nameTable->size()))
            continue;
        const char* name = nameTable->constData() + s->nameOffset;
        const qsizetype room = nameTable->size() - qsizetype(s->nameOffset);
        // A length equal to room means the name has no NUL inside the table, so it is skipped.
        const qsizetype length = qsizetype(strnlen(name, size_t(room)));
        if (length == room || QByteArrayView(name, length) != wanted)
            continue;
        // The first section with the wanted name decides the result: if it is too small or has no
        // bytes, the search ends with nullopt rather than looking further.
        if (s->type == SectionTypeNoBits || s->size < sizeof(TVersionRecord))
            return std::nullopt;
        const auto bytes = r.Bytes(s->offset, sizeof(TVersionRecord));
        if (!bytes)
            return std::nullopt;
        const char* p = bytes->constData();
        TVersionRecord record{};
        std::memcpy(record.Magic, p, sizeof(record.Magic));
        if (std::memcmp(record.Magic, VersionRecordMagic, sizeof(record.Magic)) != 0)
            return std::nullopt;
        // Offsets 16 to 24 follow the TVersionRecord layout after the 16-byte magic; Reserved is
        // not read.
        record.Major = std::uint16_t(r.Number(p + 16, 2));
        record.Minor = std::uint16_t(r.Number(p + 18, 2));
        record.Release = std::uint16_t(r.Number(p + 20, 2));
        record.Build = std::uint16_t(r.Number(p + 22, 2));
        record.Flags = std::uint32_t(r.Number(p + 24, 4));
        return record;
    }
    return std::nullopt;
}

} // namespace

QString GetVersionText(const QString& fileName)
{
    const std::optional<TVersionRecord> record = readVersionRecord(fileName);
    if (!record)
        return QStringLiteral("NoVersionInfo");
    QString text =
        QStringLiteral("%1.%2.%3.%4").arg(record->Major).arg(record->Minor).arg(record->Release).arg(record->Build);
    // The flags as stored.
    if (record->Flags & VersionFlagDebug)
        text += QStringLiteral(" debug");
    if (record->Flags & VersionFlagBeta)
        text += QStringLiteral(" beta");
    if (record->Flags & VersionFlagPrivate)
        text += QStringLiteral(" private");
    if (record->Flags & VersionFlagSpecial)
        text += QStringLiteral(" special");
    return text;
}

QString AboutText(const QString& programFile)
{
    return QStringLiteral("Duradir Vers: ") + GetVersionText(programFile) + u'\n';
}

void ShowAbout()
{
    MessageDlg(AboutText(QCoreApplication::applicationFilePath()), TMsgDlgType::Information, mbOK);
}
