// Birch: Kenwood GLORIE XML files.
#include <data_plugin/fillers.h>
#include <data_plugin/main_app.h>
#include <glorie/grid_description.h>

#include "MyPlugin.h"

namespace Birch {

using C = pinlore_abi::GridColumn;

namespace {

// A leading "×" marks a sound the device does not play.
void FillSounds(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    // Names 00 to 10 are plain and 11 to 60 carry ×. Each entry sits at the index equal to its
    // number, so the list index is the sound number.
    static const char* const kNames[] = {
        "00:サウンドなし", "01:ピンポーン", "02:カンコーン", "03:チャラーン", "04:ベル", "05:カンコン", "06:ブザー",
        "07:パンパカパーン", "08:チャララ", "09:ご注意ください", "10:お疲れさまでした", "×11:あ～うっ",
        "×12:お茶しない", "×13:お買い物", "×14:にゃーん", "×15:よーっパン", "×16:ガオー", "×17:キラキラキラ",
        "×18:ギェー", "×19:コケコッコー", "×20:シンバル", "×21:ジャジャジャジャーン", "×22:スネアロール",
        "×23:スピード注意", "×24:チューチュー", "×25:ティンパニ", "×26:ドコドコドン", "×27:ニュース",
        "×28:パオーン", "×29:パカパカ", "×30:パチパチパチ", "×31:パンチ", "×32:ピッピピピ", "×33:ピヨピヨ",
        "×34:ブブー", "×35:ブブブブブ", "×36:ブレーキ", "×37:ホーホケキョ", "×38:ホイッスル", "×39:モー",
        "×40:レースカー", "×41:ワンワン", "×42:火の元", "×43:海岸がきれいです", "×44:寄り道", "×45:弓と矢",
        "×46:空腹", "×47:景色がきれいです", "×48:鋼鉄のドア", "×49:山並みがきれいです", "×50:思い出の場所です",
        "×51:射撃", "×52:鐘", "×53:船の汽笛", "×54:電話音", "×55:登録地点付近", "×56:忘れ物",
        "×57:夜空がきれいです", "×58:夜景がきれいです", "×59:野原がきれいです", "×60:夕焼けがきれいです"};
    // Holds the table at exactly 61 entries, 00 to 60, because the loop below starts numbering at
    // 61. Adding or removing a name without moving that start would skip or repeat numbers.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == 61);
    list.RemoveAll();
    for (const char* name : kNames) list.Add(name);
    // Counts beyond the table get generic × entries, so with *pnCount 64 the list gains ×61 to
    // ×63. A count of 61 or less adds nothing here, yet all 61 names stay, because the table is
    // never cut down to the count.
    for (UINT i = 61; i < *pnCount; ++i) {
        CString s;
        s.Format("×%02d:サウンド %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

}  // namespace

// Sets a limit of 100 points. The grid turns on only the mark and sound lists, with no group list,
// and uses glorie's shared profile with Reading retitled. Marks come from two strips, 1000 and
// 1002, the only distance offered is 500, and only the save option page is enabled.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "KENWOOD XML",
    .pszDescription = "KENWOOD XML Plugin",
    .pszGuid = "F13C1B0D-D151-4A6E-B271-D760FF4F6ED3",
    .extensions = {".xml"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 100,
    .nMaxPointLimit = 100,
    .grid = {
        .lists = data_plugin::kMarkList | data_plugin::kSoundList,
        .profile = glorie::kKenwoodProfile,
        .titles = {{C::Reading, "ﾌﾘｶﾞﾅ"}},
        .markStrips = {{1000, 800, 16}, {1002, 16, 16}},
        .distances = {"500"},
        .fillMarks = data_plugin::MarksOnOwnImages,
        .fillSounds = FillSounds,
    },
    .options = {.bSavePage = true},
    .version = data_plugin::Version("Birch.dll", "KENWOOD XML Plugin"),
};

}  // namespace Birch

// Registers kDeliverable as the Birch module's description.
PINLORE_DATA_PLUGIN(Birch, kDeliverable);
