#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <vector>

#include "com_standin/com_standin.h"
#include "pinhost.h"
#include "ui/headless.h"

namespace pinhost {

void InstallBrowser() {
    static const bool installed = (com_standin::Install(), true);
    (void)installed;
}

namespace {

// The whole file, or false and the system's reason. An ifstream would read a folder as an empty page and hide a
// failed read.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            *why = std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

int LoadBrowserPage(Context& ctx, const Args& args) {
    auto page = args.options.find("--page");
    if (page == args.options.end()) return 0;
    std::string text, why;
    if (!ReadWholeFile(page->second, &text, &why)) {
        ctx.err << "pinhost: --page " << page->second << ": cannot read it (" << why << ")\n";
        return 2;
    }
    if (com_standin::LoadPreset(text, &why)) return 0;
    ctx.err << "pinhost: --page " << page->second << ": " << why << "\n";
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
