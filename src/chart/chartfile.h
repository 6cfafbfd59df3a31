#pragma once
// Chart files: a whole chart (look, axes, titles, every series with its look,
// active state, axis and points) in a compact binary form.
//
// Layout (all numbers little-endian):
//   header   8-byte magic "DurChrt\x1A", u32 format version
//   sections u32 tag, u32 payload length, payload:
//            "CHRT" the chart's look and its number of series
//            "AXIS" three times: left, right, bottom (from format 2 on with
//                   the number of divisions)
//            "SERI" once per series: its look (from format 3 on with its
//                   display offset) and its points
//            "END " CRC-32 of every byte before this section
// Points are 64-bit IEEE values, so they come back bit for bit.

#include "chartmodel.h"
#include "core/fileaccess.h" // WriteWholeFile

#include <QByteArray>
#include <QString>

#include <cstdint>

// Format 2 added the axes' divisions; format 1 files load with none.
// Format 3 added each series' display offset, so that points are stored as
// measured; format 1 and 2 files, whose points hold the offset, load with
// none.
inline constexpr std::uint32_t kChartFormatVersion = 3;
inline constexpr char kChartFileMagic[8] = {'D', 'u', 'r', 'C', 'h', 'r', 't', '\x1A'};
inline constexpr int kChartFileHeaderSize = 12;

// Writes the chart to fileName; a name without extension gets ".tee".
// The file is written in full to a temporary file beside it and then renamed,
// so a failed write (folder not writable, disk full) leaves an older file of
// that name as it was. Raises EChartError on failure, with the system's text
// for it ("No space left on device"). Returns the name written.
QString SaveChartFile(const TChartModel& chart, const QString& fileName);

// Replaces the chart's whole content (look, axes, series) with the file's,
// keeping the chart's own name. An empty, foreign, truncated, damaged or
// newer file raises EChartError naming the file and what is wrong, and
// leaves the chart untouched. The file is read a section at a time and every
// declared size is checked against the file's size before it is read, so a
// large file that is no chart is refused after its first bytes.
void LoadChartFile(TChartModel& chart, const QString& fileName);

// The same on bytes in memory; fileName only names the source in errors.
QByteArray WriteChartData(const TChartModel& chart);
void ReadChartData(TChartModel& chart, const QByteArray& data, const QString& fileName);

// The CRC-32 a chart file's end section holds: of every byte before that
// section. Tests and the fuzzer use it to make damaged files that get past
// the checksum.
std::uint32_t ChartFileChecksum(const char* data, std::size_t size);

// The file name SaveChartFile writes for a given name.
QString ChartFileNameWithExtension(const QString& fileName);
