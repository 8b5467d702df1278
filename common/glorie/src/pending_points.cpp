/*
 * Keeps a file's point setters as compact byte steps and makes the host calls later, in order. The
 * Add overloads and AddDateTime write an op byte and its payload (six ints, one int, or a length,
 * the text and a NUL) into space from Room, which takes it from the last block or asks NewBlock
 * for a new one. Replay walks each block up to its used length and decodes each step in the same
 * layout it was written in. Every point ends with a Commit or Fail step, and replay comes only
 * after all adds.
 */
#include "pending_points.h"

#include <cstring>

#include <device_codecs/codecs.h>

#include "glorie/plugin_xml.h"

namespace glorie {

namespace {

// A step larger than this gets a block of exactly its own size, filled at once.
constexpr size_t kBlockBytes = size_t{1} << 20;

// Reads an int that may be unaligned and moves p past it.
int TakeInt(const char*& p) {
    int v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

}  // namespace

// A step never spans two blocks: one that does not fit starts a new block, as large as it needs.
char* PendingPoints::NewBlock(size_t bytes) {
    // Before a new block becomes the last, the old last block's used length is moved into m_used;
    // the first call has no block to record.
    if (!m_blocks.empty()) m_used.push_back(static_cast<size_t>(m_free - m_blocks.back().get()));
    const size_t capacity = bytes > kBlockBytes ? bytes : kBlockBytes;
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(capacity));
    char* const block = m_blocks.back().get();
    m_free = block + bytes;
    m_limit = block + capacity;
    return block;
}

void PendingPoints::AddDateTime(const int (&values)[6]) {
    char* p = Room(1 + sizeof values);
    *p = static_cast<char>(DateTime);
    std::memcpy(p + 1, values, sizeof values);
}

void PendingPoints::SetFirstTime(const int (&values)[6]) {
    m_bFirstTime = true;
    std::memcpy(m_firstTime, values, sizeof values);
}

BOOL PendingPoints::Replay(CPluginXml& plugin, const device_codecs::PointDateTime& fileDate) const {
    bool bDateSet = false;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const char* p = m_blocks[b].get();
        // Every block but the last ends at its m_used entry, and the last ends at m_free, so
        // m_used always holds one entry fewer than m_blocks.
        const char* const end = b < m_used.size() ? p + m_used[b] : m_free;
        while (p < end) {
            const auto op = static_cast<Op>(*p++);
            switch (op) {
            case DateTime:
            case DateFromFirstTime: {
                int v[6];
                if (op == DateTime) {
                    std::memcpy(v, p, sizeof v);
                    p += sizeof v;
                } else if (m_bFirstTime) {
                    std::memcpy(v, m_firstTime, sizeof v);
                } else {
                    // With no first time read, this makes no call and bDateSet stays false, so the
                    // Commit that follows gives the point the file's date.
                    break;
                }
                plugin.SetPointDateTime(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
                bDateSet = true;
                break;
            }
            case Id: {
                const int v = TakeInt(p);
                plugin.SetPointId(&v);
                break;
            }
            case Group: {
                const int v = TakeInt(p);
                plugin.SetPointGroup(&v);
                break;
            }
            case Sound: {
                const int v = TakeInt(p);
                plugin.SetPointSound(&v);
                break;
            }
            case Mark: {
                const int v = TakeInt(p);
                plugin.SetPointMark(&v);
                break;
            }
            case MarkFromImage: {
                int v = TakeInt(p);
                const int nToHost = 1;
                plugin.ConvertMarkNumber(&v, &nToHost);
                // The number converted to the host's marks is clamped at 0 before it is set.
                if (v < 0) v = 0;
                plugin.SetPointMark(&v);
                break;
            }
            case Commit:
                if (!bDateSet) plugin.SetPointDate(fileDate);
                // Reset for each point, so one point's date never spares the next point the file's
                // date.
                bDateSet = false;
                plugin.CommitPoint();
                break;
            case Fail:
                // Replay stops here, and the calls already made for earlier points stay made.
                return FALSE;
            default: {
                // Every op not handled above is a text step: an int length n, then n bytes and a
                // NUL, so p skips n + 1.
                const int n = TakeInt(p);
                const char* const text = p;
                p += n + 1;
                switch (op) {
                case Latitude: plugin.SetPointLatitude(text); break;
                case Longitude: plugin.SetPointLongitude(text); break;
                case SaveFlagAndName: {
                    const int nSave = 1;
                    plugin.SetPointSaveFlag(&nSave);
                    plugin.SetPointName(text);
                    break;
                }
                case Reading: plugin.SetPointReading(text); break;
                case Access: plugin.SetPointAccess(text); break;
                case Comment: plugin.SetPointComment(text); break;
                case Tel: plugin.SetPointTel(text); break;
                case HomePage: plugin.SetPointHomePage(text); break;
                case Zip: plugin.SetPointZip(text); break;
                case AddressAndArea: plugin.SetPointAddressAndArea(text); break;
                case BusinessHours: plugin.SetPointBusinessHours(text); break;
                case DirectionAngle: {
                    const int nOn = 1;
                    plugin.SetPointDirection(&nOn);
                    plugin.SetPointDirectionAngle(text);
                    break;
                }
                case Distance: plugin.SetPointDistance(text); break;
                default: break;
                }
            }
            }
        }
    }
    return TRUE;
}

}  // namespace glorie
