#include <ostream>

#include "com_standin/com_standin.h"
#include "pinhost.h"
#include "ui/headless.h"

namespace pinhost {

void InstallBrowser() {
    static const bool installed = (com_standin::Install(), true);
    (void)installed;
}

bool LoadBrowserPage(const Args& args, std::string* error) {
    auto page = args.options.find("--page");
    if (page == args.options.end()) return true;
    if (com_standin::LoadPresetFile(page->second, error)) return true;
    *error = "page answers " + page->second + ": " + *error;
    return false;
}

BrowserMark MarkBrowser() { return {com_standin::Calls().navigations.size(), ui::MessageBoxLog().size()}; }

void PrintBrowserActivity(Context& ctx, const BrowserMark& since) {
    const auto& navigations = com_standin::Calls().navigations;
    for (size_t i = since.navigations; i < navigations.size(); ++i)
        ctx.out << "Browser: " << Utf8(navigations[i].url) << "\n";
    const auto& boxes = ui::MessageBoxLog();
    for (size_t i = since.messages; i < boxes.size(); ++i) ctx.out << "Message box: " << Utf8(boxes[i].text) << "\n";
}

}  // namespace pinhost
