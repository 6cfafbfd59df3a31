/*
 * Reads and writes the binary chart format: a magic and a version, then tagged sections, which are
 * one chart section, three axes in Left, Right, Bottom order, one section per series, and an end
 * section holding a CRC-32 of every byte before it. Writer builds each payload in its own buffer
 * so its length can be written ahead of it. On reading, a ByteSource (memory or file) delivers
 * bytes front to back while keeping a running CRC. Nested Reader objects bound every read to the
 * range of the file or the section they cover, turning overruns into load errors. Loading fills a
 * new model and assigns it only after the checksum matches.
 */
#include "chartfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t tag(const char (&t)[5])
{
    // Packs the four characters low byte first, so a little-endian u32 puts the letters on disk in
    // spelling order. The fifth array element is the string's terminating null and is ignored.
    return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8
           | std::uint32_t(std::uint8_t(t[2])) << 16 | std::uint32_t(std::uint8_t(t[3])) << 24;
}

constexpr std::uint32_t kTagChart = tag("CHRT");
constexpr std::uint32_t kTagAxis = tag("AXIS");
constexpr std::uint32_t kTagSeries = tag("SERI");
constexpr std::uint32_t kTagEnd = tag("END ");

// CRC-32 (IEEE) carried on over more bytes: start with 0xFFFFFFFF and
// invert the result.
std::uint32_t crc32Update(std::uint32_t c, const char* data, std::size_t size)
{
    // The table is built once, on the first call; initialising a static local is thread-safe in
    // C++11 and later.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ std::uint8_t(data[i])) & 0xFF] ^ (c >> 8);
    return c;
}

QString nativeName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

[[noreturn]] void loadError(const QString& fileName, const QString& what)
{
    // Every load failure leaves as an EChartError naming the file with native separators.
    throw EChartError(QStringLiteral("Cannot load the chart file \"%1\": %2").arg(nativeName(fileName), what));
}

[[noreturn]] void saveError(const QString& fileName, const QString& what)
{
    throw EChartError(QStringLiteral("Cannot save the chart file \"%1\": %2").arg(nativeName(fileName), what));
}

// ------------------------------------------------------------------ writing

class Writer {
public:
    void u8(std::uint8_t v) { buf_.append(char(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    // All multi-byte values are written little-endian whatever the host's byte order.
    void u16(std::uint16_t v) { raw(qToLittleEndian(v)); }
    void u32(std::uint32_t v) { raw(qToLittleEndian(v)); }
    void f64(double v)
    {
        std::uint64_t bits;
        // Writes the raw IEEE-754 bit pattern through memcpy, so NaN and infinity bits survive the
        // round trip.
        std::memcpy(&bits, &v, sizeof bits);
        raw(qToLittleEndian(bits));
    }
    // A colour is its 32-bit rgba value, alpha included.
    void color(const QColor& c) { u32(c.rgba()); }
    void text(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        // Text is a u32 byte count followed by the UTF-8 bytes, with no terminator.
        u32(std::uint32_t(utf8.size()));
        buf_.append(utf8);
    }
    void values(const std::vector<double>& v)
    {
        // No count is written here; writeSeries writes the point count once, ahead of both value
        // lists.
        for (double d : v)
            f64(d);
    }
    void section(std::uint32_t t, const Writer& payload)
    {
        // A section is its tag, its payload's length in bytes, then the payload.
        u32(t);
        u32(std::uint32_t(payload.buf_.size()));
        buf_.append(payload.buf_);
    }
    QByteArray& bytes() { return buf_; }

private:
    template <typename T> void raw(T v) { buf_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    QByteArray buf_;
};

void writeAxis(Writer& w, const TAxisSettings& a)
{
    w.f64(a.Minimum);
    w.f64(a.Maximum);
    w.boolean(a.AutomaticMinimum);
    w.boolean(a.AutomaticMaximum);
    w.f64(a.Increment);
    // Divisions go out as one byte; readAxis refuses anything above kMaxDivisions.
    w.u8(std::uint8_t(a.Divisions));
    w.boolean(a.Logarithmic);
    w.boolean(a.Visible);
    w.boolean(a.WholeNumberLabels);
    w.text(a.Title);
}

void writeSeries(Writer& w, const TChartSeries& s)
{
    const TSeriesLook& l = s.Look();
    // The field order must match readSeries exactly. Enumerations are one byte each, and widths
    // and mark sizes are u16.
    w.u8(std::uint8_t(s.Kind()));
    w.text(l.Name);
    w.text(l.Title);
    w.color(l.Color);
    w.boolean(l.Active);
    w.u8(std::uint8_t(l.VertAxis));
    w.u16(std::uint16_t(l.LineWidth));
    w.u8(std::uint8_t(l.LineStyle));
    w.boolean(l.PointerVisible);
    w.u8(std::uint8_t(l.PointShape));
    w.u16(std::uint16_t(l.PointWidth));
    w.u16(std::uint16_t(l.PointHeight));
    w.f64(l.DisplayOffset);
    // The count comes first, then all X values, then all Y values, each list count doubles long.
    w.u32(std::uint32_t(s.Count()));
    w.values(s.XValues());
    w.values(s.YValues());
}

// ------------------------------------------------------------------ reading

// Where the bytes of a chart come from: memory or a file, read front to
// back, with the CRC-32 of everything read so far.
class ByteSource {
public:
    explicit ByteSource(std::uint64_t size)
        : size_(size)
    {
    }
    virtual ~ByteSource() = default;
    std::uint64_t size() const { return size_; }
    // Returns the finished value for the bytes read so far without changing the running state, so
    // it can be taken partway through the file.
    std::uint32_t crc() const { return crc_ ^ 0xFFFFFFFFu; }
    // The next n bytes; never more than the size leaves.
    void read(char* to, std::size_t n)
    {
        fetch(to, n);
        // Every byte read feeds the checksum, the magic and version included.
        crc_ = crc32Update(crc_, to, n);
    }

protected:
    virtual void fetch(char* to, std::size_t n) = 0;

private:
    std::uint64_t size_;
    std::uint32_t crc_ = 0xFFFFFFFFu;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(const QByteArray& data)
        : ByteSource(std::uint64_t(data.size()))
        , data_(data)
    {
    }

protected:
    void fetch(char* to, std::size_t n) override
    {
        // Reads stay within size() because Reader::need checks every range first and readChart
        // reads at most size() bytes of magic.
        std::memcpy(to, data_.constData() + pos_, n);
        pos_ += n;
    }

private:
    // Holds only a reference, so the array must outlive the source; ReadChartData keeps it alive
    // for the whole read.
    const QByteArray& data_;
    std::size_t pos_ = 0;
};

class FileSource : public ByteSource {
public:
    FileSource(QFile& file, const QString& fileName)
        : ByteSource(std::uint64_t(std::max<qint64>(file.size(), 0)))
        , file_(file)
        , name_(fileName)
    {
    }

protected:
    void fetch(char* to, std::size_t n) override
    {
        // QFile::read may return fewer bytes than asked, so this loops until n are in. A zero or
        // negative return ends the load with the device's error text if it has one, else with
        // "ends early".
        while (n > 0) {
            const qint64 got = file_.read(to, qint64(n));
            if (got <= 0) {
                if (file_.error() != QFileDevice::NoError)
                    loadError(name_, file_.errorString());
                loadError(name_, QStringLiteral("the file ends early; it is incomplete."));
            }
            to += got;
            n -= std::size_t(got);
        }
    }

private:
    QFile& file_;
    QString name_;
};

// Reads a range of the source: the whole file after its header, or one
// section. Every length and count is checked against what the range holds
// before anything is read or allocated for it; running past its end is
// "ends early" for the file itself and damage for a section (whose length
// said otherwise).
class Reader {
public:
    Reader(ByteSource& source, std::uint64_t size, const QString& fileName, const char* section)
        : src_(source)
        , n_(size)
        , file_(fileName)
        , section_(section)
    {
    }

    std::uint64_t remaining() const { return n_ - pos_; }
    std::uint64_t position() const { return pos_; }

    [[noreturn]] void damaged(const QString& what) const
    {
        // A section reader names its section in the message; the whole-file reader gives the plain
        // message.
        if (section_)
            loadError(file_,
                      QStringLiteral("the file is damaged (%1 section: %2).").arg(QLatin1String(section_), what));
        loadError(file_, QStringLiteral("the file is damaged (%1).").arg(what));
    }

    void need(std::uint64_t bytes) const
    {
        // Inside a section, running over means the section's length was wrong, which is damage; at
        // file level it means the file was cut short.
        if (bytes > remaining()) {
            if (section_)
                damaged(QStringLiteral("its content is longer than the section"));
            loadError(file_, QStringLiteral("the file ends early; it is incomplete."));
        }
    }

    void read(char* to, std::size_t bytes)
    {
        // The range check comes before the source is asked, so the source is never read past this
        // reader's range.
        need(bytes);
        src_.read(to, bytes);
        pos_ += bytes;
    }

    std::uint8_t u8()
    {
        char b;
        read(&b, 1);
        return std::uint8_t(b);
    }
    std::uint16_t u16()
    {
        char b[2];
        read(b, 2);
        return qFromLittleEndian<std::uint16_t>(b);
    }
    std::uint32_t u32()
    {
        char b[4];
        read(b, 4);
        return qFromLittleEndian<std::uint32_t>(b);
    }
    double f64()
    {
        char b[8];
        read(b, 8);
        const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(b);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool boolean(const char* field)
    {
        const std::uint8_t v = u8();
        // A boolean byte must be exactly 0 or 1.
        if (v > 1)
            damaged(QStringLiteral("%1 is %2, not 0 or 1").arg(QLatin1String(field)).arg(v));
        return v == 1;
    }
    template <typename E> E enumeration(const char* field, E last)
    {
        const std::uint8_t v = u8();
        // Accepts 0 up to last, so the enumeration's values must run contiguously from zero with
        // last as the highest.
        if (v > std::uint8_t(last))
            damaged(QStringLiteral("unknown %1 %2").arg(QLatin1String(field)).arg(v));
        return E(v);
    }
    int size(const char* field, int highest)
    {
        const std::uint16_t v = u16();
        // A size must lie in 1..highest; 0 is refused.
        if (v < 1 || v > highest)
            damaged(QStringLiteral("%1 %2 is out of range").arg(QLatin1String(field)).arg(v));
        return v;
    }
    double finite(const char* field)
    {
        const double v = f64();
        if (!std::isfinite(v))
            damaged(QStringLiteral("%1 is not a finite number").arg(QLatin1String(field)));
        return v;
    }
    QColor color() { return QColor::fromRgba(u32()); }
    QString text(const char* field)
    {
        const std::uint32_t len = u32();
        // Checked before the buffer is made, so a huge length inside a small section fails without
        // allocating len bytes.
        need(len); // bounds the text by what the section holds
        QByteArray bytes(qsizetype(len), Qt::Uninitialized);
        read(bytes.data(), len);
        // A stateless UTF-8 decoder sets an error on any invalid sequence, which turns into
        // damage.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = decode(bytes);
        if (decode.hasError())
            damaged(QStringLiteral("%1 is not valid text").arg(QLatin1String(field)));
        return s;
    }
    // count values, read a bounded piece at a time straight into out.
    void values(std::vector<double>& out, std::size_t count)
    {
        // Checked before resize, so out is never grown beyond what the range holds; the byte count
        // is computed in 64 bits. Reading 8192 values at a time keeps the stack buffer at a fixed
        // 64 KiB.
        need(std::uint64_t(count) * 8);
        out.resize(count);
        constexpr std::size_t kPiece = 8192; // values per read
        char buffer[kPiece * 8];
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(kPiece, count - done);
            read(buffer, n * 8);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(buffer + 8 * i);
                std::memcpy(&out[done + i], &bits, sizeof(double));
            }
            done += n;
        }
    }

    // The next section, which must carry the tag; returns a reader over its
    // payload, which must be read to its end before this reader goes on.
    Reader section(std::uint32_t expected, const char* name)
    {
        // Gives the absolute file offset for the message: header size plus this reader's position.
        // That holds only when this reader's range starts right after the header, as the
        // file-level reader's does.
        const std::uint64_t start = kChartFileHeaderSize + pos_;
        const std::uint32_t t = u32();
        const std::uint32_t len = u32();
        if (t != expected)
            damaged(QStringLiteral("a %1 section was expected at byte %2").arg(QLatin1String(name)).arg(start));
        // pos_ moves past the payload at once, while the payload's bytes are taken through the
        // returned reader sharing the same source. That reader must therefore be read to its end
        // before this one reads again, or positions and source disagree.
        need(len);
        pos_ += len;
        return Reader(src_, len, file_, name);
    }

    void expectEnd() const
    {
        if (remaining() != 0)
            damaged(QStringLiteral("%1 bytes left over").arg(remaining()));
    }

private:
    ByteSource& src_;
    std::uint64_t n_;
    std::uint64_t pos_ = 0;
    QString file_;
    const char* section_;
};

// The least a series section can hold: its header and a series without
// text and points.
constexpr std::uint64_t kSmallestSeriesSection = 8 + 1 + 4 + 4 + 4 + 1 + 1 + 2 + 1 + 1 + 1 + 2 + 2 + 4;

// Takes the section reader by value and reads the fields in writeAxis order. Divisions exist only
// from version 2 and are 0 before it. expectEnd refuses left-over bytes.
void readAxis(Reader r, std::uint32_t version, TAxisSettings& a)
{
    a.Minimum = r.finite("minimum");
    a.Maximum = r.finite("maximum");
    // A minimum equal to the maximum is accepted; only a minimum above it is refused.
    if (a.Minimum > a.Maximum)
        r.damaged(QStringLiteral("the minimum is above the maximum"));
    a.AutomaticMinimum = r.boolean("automatic minimum");
    a.AutomaticMaximum = r.boolean("automatic maximum");
    a.Increment = r.finite("increment");
    if (a.Increment < 0)
        r.damaged(QStringLiteral("the increment is negative"));
    a.Divisions = 0;
    if (version >= 2) {
        a.Divisions = r.u8();
        if (a.Divisions > kMaxDivisions)
            r.damaged(QStringLiteral("%1 divisions is out of range").arg(a.Divisions));
    }
    a.Logarithmic = r.boolean("logarithmic");
    a.Visible = r.boolean("visible");
    a.WholeNumberLabels = r.boolean("whole-number labels");
    a.Title = r.text("title");
    r.expectEnd();
}

void readSeries(Reader r, std::uint32_t version, TChartModel& chart)
{
    // Each enumeration's highest value is passed as its bound: Point for kinds, Right for axes,
    // DashDot for styles, Cross for shapes.
    const TSeriesKind kind = r.enumeration("series kind", TSeriesKind::Point);
    const QString name = r.text("name");
    // The series joins the new model before its fields are read; on any failure that whole model
    // is dropped.
    TChartSeries& s = chart.AddSeries(kind, name);
    s.SetTitle(r.text("title"));
    s.SetSeriesColor(r.color());
    s.SetActive(r.boolean("active"));
    s.SetVertAxis(r.enumeration("vertical axis", TVertAxis::Right));
    s.SetLineWidth(r.size("line width", kMaxLineWidth));
    s.SetLineStyle(r.enumeration("line style", TLineStyle::DashDot));
    s.SetPointerVisible(r.boolean("marks visible"));
    s.SetPointShape(r.enumeration("mark shape", TPointShape::Cross));
    const int w = r.size("mark width", kMaxPointSize);
    const int h = r.size("mark height", kMaxPointSize);
    s.SetPointSize(w, h);
    // The display offset exists only from version 3; older files leave the series' own default.
    if (version >= 3)
        s.SetDisplayOffset(r.finite("display offset"));
    const std::uint32_t count = r.u32();
    // The count is trusted only as far as the section holds the values.
    if (count > r.remaining() / 16 || count > std::uint32_t(INT32_MAX))
        r.damaged(QStringLiteral("it claims %1 points but holds room for %2").arg(count).arg(r.remaining() / 16));
    std::vector<double> x, y;
    r.values(x, count);
    r.values(y, count);
    s.AssignPoints(std::move(x), std::move(y));
    r.expectEnd();
}

void readChart(TChartModel& chart, ByteSource& source, const QString& fileName)
{
    const std::uint64_t n = source.size();
    if (n == 0)
        loadError(fileName, QStringLiteral("the file is empty."));
    char magic[sizeof kChartFileMagic];
    // Compares only as much magic as the file has, so a short foreign file reports "not a chart
    // file", while a short file matching the magic's start reports "ends early".
    const std::size_t magicPart = std::size_t(std::min<std::uint64_t>(n, sizeof magic));
    source.read(magic, magicPart);
    if (std::memcmp(magic, kChartFileMagic, magicPart) != 0)
        loadError(fileName, QStringLiteral("it is not a chart file."));
    if (magicPart < sizeof magic)
        loadError(fileName, QStringLiteral("the file ends early; it is incomplete."));

    // This reader covers everything after the magic and is used only for the version; version 0
    // and versions newer than kChartFormatVersion are refused.
    Reader head(source, n - sizeof magic, fileName, nullptr);
    const std::uint32_t version = head.u32();
    if (version > kChartFormatVersion)
        loadError(fileName, QStringLiteral("it was written in chart format %1, which is newer "
                                           "than this program reads (format %2).")
                                .arg(version)
                                .arg(kChartFormatVersion));
    if (version == 0)
        head.damaged(QStringLiteral("format version 0"));
    // The file-level reader covers everything after the header, starting where the version read
    // left the shared source. A file shorter than the header has already failed on the version
    // read.
    Reader file(source, n - kChartFileHeaderSize, fileName, nullptr);

    // Everything goes into a new chart first, so that a failure leaves the
    // caller's chart as it was.
    TChartModel loaded;
    // The chart section holds title, flat, back colour, label colour, legend and series count, in
    // WriteChartData's order.
    Reader c = file.section(kTagChart, "chart");
    loaded.SetTitle(c.text("title"));
    loaded.SetFlat(c.boolean("flat"));
    loaded.SetBackColor(c.color());
    loaded.SetLabelColor(c.color());
    loaded.SetLegendVisible(c.boolean("legend"));
    const std::uint32_t seriesCount = c.u32();
    c.expectEnd();
    // Checked against what the file can hold before any series is read.
    const std::uint64_t room = file.remaining() / kSmallestSeriesSection;
    if (seriesCount > room)
        file.damaged(QStringLiteral("it claims %1 series but has room for %2").arg(seriesCount).arg(room));

    // The same axis order as WriteChartData.
    for (TAxisId id : {TAxisId::Left, TAxisId::Right, TAxisId::Bottom}) {
        TAxisSettings a;
        readAxis(file.section(kTagAxis, "axis"), version, a);
        loaded.Axis(id).SetSettings(a);
    }
    // The series count only says how many sections follow; each must be there.
    for (std::uint32_t i = 0; i < seriesCount; ++i)
        readSeries(file.section(kTagSeries, "series"), version, loaded);

    // Taken before the end section is read, so it covers exactly what the writer checksummed:
    // every byte up to the end tag.
    const std::uint32_t computed = source.crc();
    Reader e = file.section(kTagEnd, "end");
    const std::uint32_t stored = e.u32();
    e.expectEnd();
    // Bytes after the end section count as damage.
    file.expectEnd();
    if (stored != computed)
        file.damaged(QStringLiteral("checksum mismatch"));

    // Reached only when everything parsed and the checksum matched.
    chart.AssignContent(std::move(loaded));
}

} // namespace

QString ChartFileNameWithExtension(const QString& fileName)
{
    // Adds ".tee" only when the last path component has no dot: "runs.v1/scope" becomes
    // "runs.v1/scope.tee", while "scope.old" stays as it is.
    if (QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    return fileName + QStringLiteral(".tee");
}

QByteArray WriteChartData(const TChartModel& chart)
{
    Writer out;
    // The header is the magic's raw bytes followed by the u32 version; sections follow.
    out.bytes().append(kChartFileMagic, sizeof kChartFileMagic);
    out.u32(kChartFormatVersion);

    const TChartLook& look = chart.Look();
    Writer c;
    c.text(look.Title);
    c.boolean(look.Flat);
    c.color(look.BackColor);
    c.color(look.LabelColor);
    c.boolean(look.LegendVisible);
    // The series count goes in the chart section so the reader can check it against the file's
    // size before reading any series.
    c.u32(std::uint32_t(chart.SeriesCount()));
    out.section(kTagChart, c);

    for (TAxisId id : {TAxisId::Left, TAxisId::Right, TAxisId::Bottom}) {
        Writer a;
        writeAxis(a, chart.Axis(id).Settings());
        out.section(kTagAxis, a);
    }
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        Writer s;
        writeSeries(s, chart.Series(i));
        out.section(kTagSeries, s);
    }
    Writer end;
    // The checksum covers every byte written so far, header included, and is computed before the
    // end section is appended.
    end.u32(ChartFileChecksum(out.bytes().constData(), std::size_t(out.bytes().size())));
    out.section(kTagEnd, end);
    return out.bytes();
}

void ReadChartData(TChartModel& chart, const QByteArray& data, const QString& fileName)
{
    MemorySource source(data);
    readChart(chart, source, fileName);
}

std::uint32_t ChartFileChecksum(const char* data, std::size_t size)
{
    // The one-shot form starts at 0xFFFFFFFF and inverts the result, the same as ByteSource::crc,
    // so both sides agree.
    return crc32Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

QString SaveChartFile(const TChartModel& chart, const QString& fileName)
{
    // An empty name fails before any data is built.
    if (fileName.isEmpty())
        throw EChartError(QStringLiteral("Cannot save the chart: no file name was given."));
    const QString name = ChartFileNameWithExtension(fileName);
    // A non-empty result is the reason the file could not be written.
    const QString why = WriteWholeFile(name, WriteChartData(chart));
    if (!why.isEmpty())
        saveError(name, why);
    // Returns the name actually used, with any added extension.
    return name;
}

void LoadChartFile(TChartModel& chart, const QString& fileName)
{
    // Only a regular file, and without waiting on a pipe in its place.
    QFile file;
    // A non-empty result is the reason the file could not be opened. Unlike saving, no extension
    // is added here.
    const QString why = OpenRegularFile(file, fileName);
    if (!why.isEmpty())
        loadError(fileName, why);
    // Read section by section, every size checked against the file's size
    // first: a large foreign or damaged file is refused after a few bytes.
    FileSource source(file, fileName);
    // The file stays open for the whole read and is closed when the QFile leaves scope, also when
    // a load error is thrown.
    readChart(chart, source, fileName);
}
