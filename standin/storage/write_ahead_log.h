#pragma once

#include <QtEndian>
#include <QtGlobal>

namespace standin {

// The layout of SQLite's write-ahead log ("-wal"), as far as the server reads it itself: a
// 32-byte header (magic number, format, page size, checkpoint sequence, two salts, checksum),
// then frames of a 24-byte header (page number, the database's size in pages after a commit or
// 0, the salts, checksum) and one page each.
namespace wal {

inline constexpr int header_size = 32;
inline constexpr int frame_header_size = 24;
inline constexpr quint32 magic = 0x377f0682; // the low bit tells the checksums' byte order
inline constexpr quint32 format = 3007000;

inline quint32 big_endian_32(const char *bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

inline bool is_page_size(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// The running checksum SQLite keeps over a log: pairs of 32-bit words in the order the log's
// magic number says, from the header through every frame of the log's current run.
struct t_checksum
{
    bool big_endian = false;
    quint32 first = 0;
    quint32 second = 0;

    void add(const char *bytes, qsizetype length)
    {
        for (qsizetype i = 0; i + 8 <= length; i += 8) {
            const quint32 x0 = big_endian ? qFromBigEndian<quint32>(bytes + i) : qFromLittleEndian<quint32>(bytes + i);
            const quint32 x1 =
                big_endian ? qFromBigEndian<quint32>(bytes + i + 4) : qFromLittleEndian<quint32>(bytes + i + 4);
            first += x0 + second;
            second += x1 + first;
        }
    }
    bool matches(const char *stored) const
    {
        return big_endian_32(stored) == first && big_endian_32(stored + 4) == second;
    }
};

// The header of a log: its page size, salts and the checksum its frames continue from; false
// when it is no whole header of a log this server reads.
struct t_header
{
    quint32 page_size = 0;
    quint64 salts = 0;
    t_checksum checksum;

    bool read(const char *bytes)
    {
        const quint32 found_magic = big_endian_32(bytes);
        page_size = big_endian_32(bytes + 8);
        salts = qFromBigEndian<quint64>(bytes + 16);
        checksum = t_checksum{(found_magic & 1) != 0, 0, 0};
        checksum.add(bytes, 24);
        return (found_magic & ~1u) == magic && big_endian_32(bytes + 4) == format && is_page_size(page_size)
               && checksum.matches(bytes + 24);
    }
    qint64 frame_size() const { return frame_header_size + qint64(page_size); }
    static qint64 frame_offset(qint64 frame, qint64 frame_size) { return header_size + frame * frame_size; }
};

// One frame as SQLite reads it: of the header's current run, its checksum continuing the
// log's (`running` moves on when it does).
inline bool frame_follows(const t_header &header, t_checksum &running, const char *frame)
{
    if (qFromBigEndian<quint64>(frame + 8) != header.salts || big_endian_32(frame) == 0)
        return false;
    t_checksum next = running;
    next.add(frame, 8);
    next.add(frame + frame_header_size, header.page_size);
    if (!next.matches(frame + 16))
        return false;
    running = next;
    return true;
}

} // namespace wal
} // namespace standin
