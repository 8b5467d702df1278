/*
 * Fills the value lists of the V04 and DAT grids from fixed name tables. Each list is cleared
 * first and gets the device's names. It then gets one "×" entry for each further index up to the
 * host's count *pnCount. FillFixed builds the sound, 3D-mark size and 3D-mark lists; the rotation
 * list is counted out instead. The 3D-mark table leaves entry 26 null so each format supplies its
 * own name. None of these fillers uses the grid argument.
 */
#include "pioneer/navi_grid.h"

namespace pioneer {

namespace {

// The fixed names (a null one replaced by pszOwn), then "×NN:<what> N" for every host value past them.
template <size_t N>
void FillFixed(CStringArray& list, const UINT* pnCount, const char* const (&names)[N], const char* pszOverflow,
               const char* pszOwn = "") {
    list.RemoveAll();
    for (const char* name : names) list.Add(name != nullptr ? name : pszOwn);
    // Starts at N, so a count of N or less adds nothing. With the 11 sounds, a count of 13 adds
    // "×11:サウンド 11" and "×12:サウンド 12"; the index fills both %d in the pattern.
    for (UINT i = N; i < *pnCount; ++i) {
        CString s;
        s.Format(pszOverflow, static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

const char* const kSounds[] = {"00:効果音なし", "01:アラーム", "02:鐘",     "03:鈴",
                               "04:小鳥",       "05:カメラ",   "06:ネコ",   "07:犬",
                               "08:ファンファーレ", "09:ゴルフ", "10:あいさつ"};
// Fixes where the overflow entries start: index 11 for sounds and, below, 54 for 3D marks.
static_assert(sizeof(kSounds) / sizeof(kSounds[0]) == 11);

// Five sizes, so overflow names start at "×05".
const char* const kSizes[] = {"00:縮小2", "01:縮小1", "02:デフォルト", "03:拡大1", "04:拡大2"};

// Entry 26 is the format's own.
const char* const kMark3D[] = {
    "00:3Dマークなし", "01:スタジアム", "02:タワー", "03:展望台", "04:ビル", "05:御殿", "06:洋館", "07:城",
    "08:五重塔", "09:寺院", "10:家", "11:パチンコ", "12:飛行機", "13:象", "14:コンビニ", "15:ガソリンスタンド",
    "16:ファミレス", "17:カーディーラー", "18:ホームセンター", "19:スーパー", "20:派出所", "21:消防署",
    "22:郵便局", "23:デパート", "24:バス停", "25:信号", nullptr, "27:ボート", "28:屋台", "29:ラーメン屋",
    "30:工場", "31:犬", "32:猫", "33:スクールバス", "34:ATM", "35:ドライブスルー", "36:パーキングメーター",
    "37:ゴルフ", "38:セダン(白)", "39:セダン(黒)", "40:セダン(赤)", "41:セダン(青)", "42:ワンボックス(白)",
    "43:ワンボックス(黒)", "44:ワンボックス(赤)", "45:ワンボックス(青)", "46:ワゴン(白)", "47:ワゴン(黒)",
    "48:ワゴン(赤)", "49:ワゴン(青)", "50:SUV(白)", "51:SUV(黒)", "52:SUV(赤)", "53:SUV(青)"};
static_assert(sizeof(kMark3D) / sizeof(kMark3D[0]) == 54);

}  // namespace

void FillNaviSounds(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    FillFixed(list, pnCount, kSounds, "×%02d:サウンド %d");
}

void FillNaviMark3DSizes(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    FillFixed(list, pnCount, kSizes, "×%02d:サイズ %d");
}

void FillNaviMark3DAngles(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    list.RemoveAll();
    list.Add("回転なし");
    // Angles 1 to 63 are left turns, so entries 0 to 63 are the device's 64 angles.
    for (int i = 1; i < 64; ++i) {
        CString s;
        s.Format("左回転 %d", i);
        list.Add(s);
    }
    // The list always holds the 64 angles even when *pnCount is smaller; overflow names begin at
    // 64.
    for (UINT i = 64; i < *pnCount; ++i) {
        CString s;
        s.Format("×%02d:角度 %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

void FillNaviMark3D(CStringArray& list, const UINT* pnCount, const char* pszEntry26) {
    // pszEntry26 fills the null slot at index 26 of kMark3D.
    FillFixed(list, pnCount, kMark3D, "×%02d:3Dマーク %d", pszEntry26);
}

}  // namespace pioneer
