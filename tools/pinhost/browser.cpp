/*
 * Ties the headless browser and its message-box log to pinhost's output. InstallBrowser installs
 * com_standin once per process, and LoadBrowserPage loads an optional --page preset. MarkBrowser
 * counts the navigations and message boxes so far, and PrintBrowserActivity prints only those that
 * came after such a mark. Each printed box is flagged in a shared vector, so that
 * PrintMessageBoxesNotPrinted adds only the rest.
 */
#include <ostream>
#include <vector>

#include "com_standin/com_standin.h"
#include "pinhost.h"
#include "ui/headless.h"

namespace pinhost {

void InstallBrowser() {
    // The function-local static runs Install on the first call only.
    static const bool installed = (com_standin::Install(), true);
    (void)installed;
}

int LoadBrowserPage(Context& ctx, const Args& args) {
    auto page = args.options.find("--page");
    if (page == args.options.end()) return 0;
    std::string why;
    // No --page, or a preset that loads, gives 0; a preset that fails gives 2 with its reason.
    if (com_standin::LoadPresetFile(page->second, &why)) return 0;
    ctx.err << "pinhost: --page " << Shown(page->second + ": " + why) << "\n";
    return 2;
}

namespace {

// The message boxes already printed, so that --program-log's list adds only the others.
std::vector<bool>& Printed() {
    static std::vector<bool> printed;
    return printed;
}

void PrintMessageBox(std::ostream& out, size_t i) {
    out << "Message box: " << Utf8(ui::MessageBoxLog()[i].text) << "\n";
    // Grows the flags to reach index i; boxes logged but not yet printed get false.
    if (Printed().size() <= i) Printed().resize(i + 1);
    Printed()[i] = true;
}

}  // namespace

BrowserMark MarkBrowser() { return {com_standin::Calls().navigations.size(), ui::MessageBoxLog().size()}; }

void PrintBrowserActivity(Context& ctx, const BrowserMark& since) {
    const auto& navigations = com_standin::Calls().navigations;
    for (size_t i = since.navigations; i < navigations.size(); ++i)
        ctx.out << "Browser: " << Utf8(navigations[i].url) << "\n";
    for (size_t i = since.messages; i < ui::MessageBoxLog().size(); ++i) PrintMessageBox(ctx.out, i);
}

void PrintMessageBoxesNotPrinted(std::ostream& out) {
    for (size_t i = 0; i < ui::MessageBoxLog().size(); ++i)
        if (i >= Printed().size() || !Printed()[i]) PrintMessageBox(out, i);
}

}  // namespace pinhost
