/*
 * Fills the mark, sound and 3D-mark lists of the PNT grid. Marks come one per host index up to
 * *pnCount, each built by NumberedMark on the image of the same number. Indices past the grid's
 * last image use that last image, and the first 50 marks get fixed names. Sounds and 3D marks list
 * the device's names first, then a "×" entry for each further host index.
 */
#include <data_plugin/fillers.h>
#include <data_plugin/grid.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "pioneer/grid_description.h"

namespace pioneer {

namespace {

const char* const kPntMarkNames[] = {
    "0000:標準",     "0001:一軒家",   "0002:マンション", "0003:アパート",   "0004:お店",     "0005:レストラン",
    "0006:ホテル",   "0007:観光地",   "0008:にこにこ",   "0009:運動場",     "0010:洗車場",   "0011:駐車場",
    "0012:図書館",   "0013:酒屋",     "0014:靴屋",       "0015:おもちゃ屋", "0016:車",       "0017:レコード",
    "0018:ゴルフ場", "0019:スキー場", "0020:野球場",     "0021:サッカー場", "0022:釣り場",   "0023:温泉",
    "0024:お寺・神社", "0025:宮殿",   "0026:ビル",       "0027:銀行",       "0028:和食",     "0029:中華",
    "0030:洋食",     "0031:ハート",   "0032:かかし",     "0033:喫茶店",     "0034:男",       "0035:女",
    "0036:父",       "0037:母",       "0038:祖父",       "0039:祖母",       "0040:赤ちゃん", "0041:犬",
    "0042:猫",       "0043:星１",     "0044:星２",       "0045:星３",       "0046:星４",     "0047:！",
    "0048:ポイント", "0049:回避地",
};
constexpr UINT kPntNamedMarks = sizeof kPntMarkNames / sizeof kPntMarkNames[0];
// Marks 0 to 49 have names; index 50 and up keep the name NumberedMark gave them.
static_assert(kPntNamedMarks == 50);

// Six entries, 00 to 05; entry 00 is "no sound".
const char* const kPntSoundNames[] = {"00:効果音なし", "01:アラーム", "02:鐘の音", "03:鈴の音", "04:犬", "05:猫"};

const char* const kPntMark3DNames[] = {
    "00:3Dマークなし", "01:スタジアム", "02:タワー１", "03:タワー２", "04:タワー３", "05:ドーム",   "06:ビル１",
    "07:ビル２",       "08:ビル３",     "09:ビル４",   "10:ビル５",   "11:ビル６",   "12:観覧車",   "13:魚",
    "14:橋１",         "15:橋２",       "16:教会１",   "17:教会２",   "18:五重塔",   "19:寺１",     "20:寺２",
    "21:寺３",         "22:象",         "23:城",       "24:鳥居",     "25:灯台",     "26:建物１",   "27:建物２",
    "28:建物３",       "29:建物４",     "30:建物５",   "31:建物６",   "32:建物７",   "33:建物８",   "34:建物９",
};
// Entries 0 to 34, the same range the PNT reader and writer keep for 3D marks.
static_assert(sizeof kPntMark3DNames / sizeof kPntMark3DNames[0] == 35);

// The fixed names, then "×NN:<what> N" for each further entry up to the host's count.
template <size_t N>
void FillFixedThenUnknown(CStringArray& list, const UINT* pnCount, const char* const (&names)[N], const char* pszMore) {
    list.RemoveAll();
    for (const char* name : names) list.Add(name);
    // Starts at N, so a host count at or below N leaves only the fixed names.
    for (UINT i = N; i < *pnCount; ++i) {
        CString s;
        s.Format(pszMore, static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

}  // namespace

void FillPntMarks(data_plugin::CGrid& grid, data_plugin::CMarkArray& list, const UINT* pnCount) {
    const int last = grid.MarkImageCount() - 1;
    for (UINT i = 0; i < *pnCount; ++i) {
        // With images 0 to 50, for example, index 49 gets image 49, and every index from 50 on
        // gets image 50.
        const int image = static_cast<int>(i) < last ? static_cast<int>(i) : last;
        _MARK2D row = data_plugin::NumberedMark(static_cast<int>(i), image);
        if (i < kPntNamedMarks) {
            // The row's name is released with std::free, so the fixed name is copied with strdup
            // to be released the same way. A failed copy throws before the row's own name is
            // freed.
            char* name = strdup(kPntMarkNames[i]);
            if (name == nullptr) throw std::bad_alloc();
            std::free(row.pszName);
            row.pszName = name;
        }
        list.Add(row);
    }
}

void FillPntSounds(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    // Host sounds from 6 on are listed as "×06:サウンド 6" and so on.
    FillFixedThenUnknown(list, pnCount, kPntSoundNames, "×%02d:サウンド %d");
}

void FillPntMark3D(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    // Host 3D marks from 35 on are listed as "×35:3Dマーク 35" and so on.
    FillFixedThenUnknown(list, pnCount, kPntMark3DNames, "×%02d:3Dマーク %d");
}

}  // namespace pioneer
