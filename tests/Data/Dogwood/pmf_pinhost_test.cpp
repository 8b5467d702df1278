// pinhost on Dogwood as a person runs it: the PMF options edited from the command line, conversions to and from .pmf.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Casting lets UTF-8 literals join std::string texts byte for byte.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }  // terminal text is UTF-8

struct Outcome {
    int code;
    std::string out;  // standard output and error
};

class DogwoodPinhost : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs pinhost in the test's folder with a registry file of its own.
    Outcome Pinhost(const std::string& args) {
        // After the cd, the registry file is named relative to the test's folder, so each test's
        // settings stay there; PINHOST and PINLORE_DATA_DIR are string-literal macros spliced
        // between the quotes.
        const std::string command = "cd '" + dir_.string() + "' && '" PINHOST "' --plugin-dir '" PINLORE_DATA_DIR
                                    "' --registry registry.reg " + args + " 2>&1";
        // The code stays -1 when the pipe cannot open or pinhost ends without a normal exit.
        Outcome r{-1, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return r;
        char buf[4096];
        // Reads until fread returns 0 at the end of the output.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
        const int status = ::pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    // Binary mode keeps the CRLF line ends and CP932 bytes as they were written.
    std::string Slurp(const char* file) const {
        std::ifstream in(dir_ / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // One folder per process id; TearDown removes it along with everything pinhost wrote.
    const fs::path dir_ = fs::temp_directory_path() / ("dogwood_pinhost_" + std::to_string(::getpid()));
};

// Each control line gives the kind, the id and the shown value, separated by tabs; 1204 starts
// disabled while check box 1200 is ticked.
TEST_F(DogwoodPinhost, OptionsShowAndEditTheNineteenValues) {
    Outcome shown = Pinhost("options Dogwood");
    ASSERT_EQ(shown.code, 0) << shown.out;
    EXPECT_TRUE(Has(shown.out, "Save page (dialog 365)"));
    EXPECT_TRUE(Has(shown.out, "combo\t1205\t\"0800\""));
    EXPECT_TRUE(Has(shown.out, "check\t1200\t" + U8(u8"\"自動\" [x]")));
    EXPECT_TRUE(Has(shown.out, "combo\t1204\t(disabled) \"12\""));
    EXPECT_TRUE(Has(shown.out, "radio\t1217\t" + U8(u8"\"文字\" [x]")));

    // A disabled combo cannot be typed into until the check box is cleared by a click.
    EXPECT_EQ(Pinhost("options Dogwood 1204=7F").code, 1);
    // 1200 is cleared first, which enables 1204 before 1204=7F is applied; --save then writes the
    // registry that --saved reads back.
    Outcome saved = Pinhost("options Dogwood '1200=[ ]' 1204=7F '1218=[x]' '1201=[ ]' 1210=123 1203=" + U8(u8"上限無し") +
                            " --save");
    ASSERT_EQ(saved.code, 0) << saved.out;
    Outcome reread = Pinhost("options Dogwood --saved");
    EXPECT_TRUE(Has(reread.out, "check\t1200\t" + U8(u8"\"自動\" [ ]"))) << reread.out;
    EXPECT_TRUE(Has(reread.out, "combo\t1204\t\"7F\""));
    EXPECT_TRUE(Has(reread.out, "radio\t1218\t" + U8(u8"\"バイト\" [x]")));
    EXPECT_TRUE(Has(reread.out, "check\t1201\t" + U8(u8"\"26 以降が不要でも出力\" [ ]")));
    EXPECT_TRUE(Has(reread.out, "combo\t1210\t\"123\""));
    EXPECT_TRUE(Has(reread.out, "combo\t1203\t" + U8(u8"\"上限無し\"")));
    // The hex text 7F is stored as the dword 0x7f.
    EXPECT_TRUE(Has(Slurp("registry.reg"), "\"CheckSumValue\"=dword:0000007f"));
}

// Mark 40 and sound 37 go into .pmf, and the CSV read back keeps the name, the latitude, the
// escaped line break and the mark.
TEST_F(DogwoodPinhost, ConvertsToAndFromPmf) {
    std::ofstream(dir_ / "in.csv") << "Name,Latitude,Longitude,Mark,Sound,Comment,Tel\n"
                                  << U8(u8"ソース,35.504250,139.758444,40,37,上\\n下,03-1234-5678\n");
    Outcome to = Pinhost("convert --from csv in.csv --to Dogwood out.pmf");
    ASSERT_EQ(to.code, 0) << to.out;
    const std::string pmf = Slurp("out.pmf");
    // The header line comes first, then a record whose first field is #31: mark 40 is above 31, so
    // the file holds 31 plus an extension.
    EXPECT_EQ(pmf.rfind("\x93\x6f\x98\x5e\x83\x7c\x83\x43\x83\x93\x83\x67\r\n#31\t", 0), 0u);  // 登録ポイント in CP932
    EXPECT_TRUE(Has(pmf, "\t#13945304\t#03530153\t"));
    // Sound 37 is written as its code 01CC, followed by field 11 as #01.
    EXPECT_TRUE(Has(pmf, "\t#01CC\t#01\t"));
    // Field 26 carries 40 - 32 = 8 as #0008, and field 27 ends the line.
    EXPECT_TRUE(Has(pmf, "\t#0008\t#00\r\n"));
    Outcome back = Pinhost("convert --from Dogwood out.pmf --to csv back.csv");
    ASSERT_EQ(back.code, 0) << back.out;
    const std::string csv = Slurp("back.csv");
    EXPECT_TRUE(Has(csv, U8(u8"ソース"))) << csv;
    EXPECT_TRUE(Has(csv, "35.504250")) << csv;
    EXPECT_TRUE(Has(csv, U8(u8"上\\n下"))) << csv;
    EXPECT_TRUE(Has(csv, ",40,")) << csv;
}

}  // namespace
