/*
 * Fills the grid's choice lists for PMF points. Marks come in up to three headed pages of 32 named
 * marks, where each mark's image index equals its number, and any marks past 96 follow as numbered
 * rows on one shared image. Sounds are a fixed list of 65 names whose indices match their codes.
 * The mark filler appends rows to the host's list, while the sound filler replaces its contents;
 * neither keeps any other state.
 */
#include "grid_lists.h"

#include <cstring>
#include <new>

#include <data_plugin/fillers.h>

namespace Dogwood {

namespace {

// Three pages of 32 named marks; kMarkNames must hold exactly this many.
constexpr int kNamedMarks = 96;
constexpr int kMarksPerPage = 32;
// Image indices just past the 96 mark images: one for page headings and one shared by every
// numbered mark.
constexpr int kHeadingImage = 96;
constexpr int kSharedImage = 97;

const char* const kMarkNames[kNamedMarks] = {
    "0000:赤い家", "0001:青い家", "0002:パーキング", "0003:進入禁止", "0004:男性", "0005:女性",
    "0006:サッカーボール", "0007:音符", "0008:ビル", "0009:カメラ", "0010:GS", "0011:UFO", "0012:赤いピン",
    "0013:宿", "0014:温泉", "0015:テント", "0016:魚", "0017:コンビニ", "0018:映画", "0019:自動車", "0020:テニス",
    "0021:ネズミ", "0022:レストラン", "0023:コーヒー", "0024:洗車", "0025:￥マーク", "0026:ピアノ",
    "0027:ダンベル", "0028:☆１", "0029:☆２", "0030:☆３", "0031:青いピン", "0032:カーサ", "0033:スエヒロ",
    "0034:すかいらーく", "0035:デニーズ", "0036:ビッグボーイ", "0037:フォルクス", "0038:さと",
    "0039:ロイヤルホスト", "0040:不二家", "0041:王将", "0042:", "0043:ガスト", "0044:ジョナサン", "0045:藍屋",
    "0046:ロッテリア", "0047:モスバーガー", "0048:マクドナルド", "0049:ケンタッキーフライドチキン", "0050:",
    "0051:ファーストキッチン", "0052:ミスタードーナツ", "0053:吉野家", "0054:ＣＯＣＯ壱番屋", "0055:",
    "0056:ＫＯマート", "0057:ココストアＣＯＣＯ！", "0058:サークルＫ", "0059:サンクス", "0060:セブンイレブン",
    "0061:ファミリーマート", "0062:ポプラ", "0063:ミニストップ", "0064:デイリーヤマザキ", "0065:ローゾン",
    "0066:セーブオン", "0067:スリーエフ", "0068:コミュニティストア", "0069:ａｍ／ｐｍ", "0070:いなげや",
    "0071:イトーヨーカ堂", "0072:", "0073:ダイエー", "0074:ニチイ", "0075:マルエツ", "0076:ユニー", "0077:西友",
    "0078:相鉄ローゼン", "0079:東急ストア", "0080:東武ストア", "0081:ＪＯＭＯ", "0082:エネオス",
    "0083:ゼネラル石油", "0084:キグナス", "0085:コスモ石油", "0086:昭和シェル石油", "0087:モービル石油",
    "0088:ガイアックス", "0089:三井石油", "0090:出光石油", "0091:エッソ石油", "0092:九州石油", "0093:太陽石油",
    "0094:カー用品", "0095:本・古本",
};

const char* const kPageHeadings[3] = {"1 ページ目", "2 ページ目", "3 ページ目"};

const char* const kSoundNames[] = {
    "00:サウンドなし", "01:ご注意ください", "02:工事中", "03:路面注意", "04:段差あり", "05:事故多し注意",
    "06危険です", "07:合流注意", "08急カーブ注意", "09:渋滞します", "10:スピード注意", "11:車線注意",
    "12:対向車注意", "13:シートベルト注意", "14:トイレあり", "15:駐車場あり", "16:ガソリンスタンドあり",
    "17:ラーメン屋あり", "18:寿司屋あり", "19:おいしい店あり", "20:温泉あり", "21:自宅あり", "22:友達の家あり",
    "23:夜景がきれい", "24:ここだよ", "25:登録地点接近", "26:右折レーン", "27:左折レーン", "28:目印",
    "29:ガソリン補給", "30:業務終了", "31:ベル音", "32:警告音１", "33:警告音２", "34:警告音３",
    "35:ゾウの鳴き声", "36:ネコの鳴き声  ", "37:イヌの鳴き声", "38:ウシの鳴き声  ", "39:ウグイスの鳴き声",
    "40:にわとりの鳴き声  ", "41:ひよこの鳴き声", "42:セミの鳴き声", "43:馬の走る音", "44:笑い声",
    "45:拍手喝采", "46:一本締め", "47:お寺の鐘", "48:小川のせせらぎ", "49:水に飛び込む音", "50:時代劇",
    "51:風鈴", "52:お化け屋敷", "53:獅子オドシ", "54:くしゃみ  ", "55:汽笛の音 ", "56:チャイム",
    "57:ファンファーレム１", "58:ファンファーレ２", "59:オルゴール１", "60:オルゴール２", "61:ピアノ１",
    "62:ピアノ２", "63:ピアノ３", "64:マンボ ",
};
static_assert(sizeof(kSoundNames) / sizeof(kSoundNames[0]) == 65);

// Every row gets its own strdup copy of the name; a failed copy throws bad_alloc instead of adding
// a null name.
_MARK2D Row(const char* pszName, int nImage, int nParent, BOOL bFolder) {
    char* p = strdup(pszName);
    if (p == nullptr) throw std::bad_alloc();
    return _MARK2D{sizeof(_MARK2D), p, nImage, nParent, bFolder};
}

}  // namespace

void FillPmfMarks(data_plugin::CGrid&, data_plugin::CMarkArray& list, const UINT* pnCount) {
    // nCount caps rows of every kind. With 40, page 1 gets 32 marks and page 2 gets 8, and no
    // third heading or numbered row is added; with 0 the list is left as it is.
    const UINT nCount = *pnCount;
    UINT nMark = 0;
    for (int page = 0; page < 3 && nMark < nCount; ++page) {
        // The heading's index is taken before it is added, so its marks can name it as their
        // parent even when the list already holds rows.
        const int nHeading = static_cast<int>(list.GetSize());
        _MARK2D heading = Row(kPageHeadings[page], kHeadingImage, -1, TRUE);
        list.Add(heading);
        // nMark runs on across pages, so page 2 starts at mark 32 and indexes kMarkNames directly.
        for (int k = 0; k < kMarksPerPage && nMark < nCount; ++k, ++nMark) {
            _MARK2D row = Row(kMarkNames[nMark], static_cast<int>(nMark), nHeading, FALSE);
            list.Add(row);
        }
    }
    // Only counts above 96 reach this loop; these rows use NumberedMark and the shared image.
    for (; nMark < nCount; ++nMark) {
        _MARK2D row = data_plugin::NumberedMark(static_cast<int>(nMark), kSharedImage);
        list.Add(row);
    }
}

void FillPmfSounds(data_plugin::CGrid&, CStringArray& list, const UINT*) {
    // The list is cleared first, so a second call does not duplicate names; the count argument is
    // not used.
    list.RemoveAll();
    for (const char* name : kSoundNames) list.Add(name);
}

}  // namespace Dogwood
