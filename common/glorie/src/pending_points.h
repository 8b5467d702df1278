// The host calls of a GLORIE file's points, kept while the file is parsed and made once the whole file has
// parsed: a file that turns out not to be well formed gives no point, as when it was parsed before reading.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <platform/platform.h>

namespace device_codecs {
struct PointDateTime;
}

namespace glorie {

class CPluginXml;

class PendingPoints {
public:
    // One step of a point; each stands for the host calls Replay makes for it, in this order within a point.
    enum Op : uint8_t {
        DateTime,           // six numbers: SetPointDateTime; the point's date is set
        DateFromFirstTime,  // the file's first time text, known only at its end: as DateTime when it reads
        Id,                 // SetPointId
        Group,              // SetPointGroup
        Mark,               // SetPointMark
        MarkFromImage,      // ConvertMarkNumber to the host, a negative number as 0, SetPointMark
        Sound,              // SetPointSound
        Latitude,
        Longitude,
        SaveFlagAndName,    // SetPointSaveFlag with 1, SetPointName
        Reading,
        Access,
        Comment,
        Tel,
        HomePage,
        Zip,
        AddressAndArea,     // SetPointAddress, and the prefecture and area the host finds in it
        BusinessHours,
        DirectionAngle,     // SetPointDirection with 1, SetPointDirectionAngle
        Distance,
        Commit,             // the file's date when the point has none, CommitPoint
        Fail,               // the import fails here
    };

    void Add(Op op) { *Room(1) = static_cast<char>(op); }
    void Add(Op op, int value) {
        char* p = Room(1 + sizeof value);
        *p = static_cast<char>(op);
        std::memcpy(p + 1, &value, sizeof value);
    }
    void Add(Op op, const CString& text) { Add(op, text.GetString(), text.GetLength()); }
    // The text and a NUL, which the host's setters read up to.
    void Add(Op op, const char* text, int length) {
        const auto n = static_cast<size_t>(length);
        char* p = Room(1 + sizeof length + n + 1);
        *p = static_cast<char>(op);
        std::memcpy(p + 1, &length, sizeof length);
        CopySmall(p + 1 + sizeof length, text, n);
        p[1 + sizeof length + n] = '\0';
    }
    void AddDateTime(const int (&values)[6]);
    // The first time text's numbers, when it read as six numbers.
    void SetFirstTime(const int (&values)[6]);

    // Makes the calls in order; FALSE at a Fail step, else TRUE.
    BOOL Replay(CPluginXml& plugin, const device_codecs::PointDateTime& fileDate) const;

private:
    // memcpy, with the short texts of a point copied in two overlapping moves instead of a call.
    static void CopySmall(char* to, const char* from, size_t n) {
        if (n >= 8 && n <= 16) {
            char head[8], tail[8];
            std::memcpy(head, from, 8);
            std::memcpy(tail, from + n - 8, 8);
            std::memcpy(to, head, 8);
            std::memcpy(to + n - 8, tail, 8);
        } else if (n < 8) {
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        } else {
            std::memcpy(to, from, n);
        }
    }
    // Room for a step in the last block, else in a new one.
    char* Room(size_t bytes) {
        if (static_cast<size_t>(m_limit - m_free) >= bytes) {
            char* p = m_free;
            m_free += bytes;
            return p;
        }
        return NewBlock(bytes);
    }
    char* NewBlock(size_t bytes);

    // Blocks of about 1 MiB, so that the calls of a million points are never copied to grow. The last block's
    // bytes in use end at m_free; m_used holds those of the others.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<size_t> m_used;
    char* m_free = nullptr;
    char* m_limit = nullptr;
    bool m_bFirstTime = false;
    int m_firstTime[6] = {};
};

}  // namespace glorie
