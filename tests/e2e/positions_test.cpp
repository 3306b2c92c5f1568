// The editor position record of the long format: every offset it gives must
// enclose exactly the bytes written for a name.
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

struct Record {
    std::string listing;  // the output before the trailer
    std::vector<std::size_t> names, headings;
    std::string options;
};

// Splits OUT into the listing and the trailer lines that follow it.
Record parse(const std::string &out) {
    Record r;
    std::size_t trailer = out.find("//NIMBE");
    r.listing = out.substr(0, trailer);
    std::istringstream in(trailer == std::string::npos ? "" : out.substr(trailer));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        auto *into = tag == "//NIMBE//" ? &r.names : tag == "//SUBNIMBE//" ? &r.headings : nullptr;
        if (into) {
            for (std::size_t v; words >> v;)
                into->push_back(v);
        } else {
            r.options = line;
        }
    }
    return r;
}

std::vector<std::string> spans(const Record &r, const std::vector<std::size_t> &offsets) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i + 1 < offsets.size(); i += 2)
        v.push_back(r.listing.substr(offsets[i], offsets[i + 1] - offsets[i]));
    return v;
}

TEST(Positions, OneDirectoryRecordsEachNameAndTheStyle) {
    Fixture fx;
    fx.file("d/a").file("d/bb", "xyz").symlink("d/l", "target");
    Result r = run(vek_in(fx).args({"-lD", "d"}));
    Record rec = parse(r.out);
    EXPECT_EQ((std::vector<std::string>{"a", "bb", "l"}), spans(rec, rec.names));
    EXPECT_TRUE(rec.headings.empty());
    EXPECT_EQ("//NIMBE-OPTIONS// --quoting-style=literal", rec.options);
    // Every line of the listing is indented by two spaces, the total too.
    EXPECT_EQ(0u, rec.listing.find("  total "));
    for (std::size_t nl = rec.listing.find('\n'); nl + 1 < rec.listing.size();
         nl = rec.listing.find('\n', nl + 1))
        EXPECT_EQ("  ", rec.listing.substr(nl + 1, 2));
    // The link target is written but not recorded.
    EXPECT_NE(std::string::npos, rec.listing.find("l -> target\n"));
    EXPECT_EQ(0, r.status);
}

TEST(Positions, HeadingsAreRecordedApartAndQuotesIncluded) {
    Fixture fx;
    fx.file("d1/x y").file("d2/z");
    Result r = run(vek_in(fx).args({"-l", "--nimbe", "-Q", "d1", "d2"}));
    Record rec = parse(r.out);
    EXPECT_EQ((std::vector<std::string>{"\"x y\"", "\"z\""}), spans(rec, rec.names));
    EXPECT_EQ((std::vector<std::string>{"\"d1\"", "\"d2\""}), spans(rec, rec.headings));
    EXPECT_EQ("//NIMBE-OPTIONS// --quoting-style=c", rec.options);
    EXPECT_EQ(0u, rec.listing.find("  \"d1\":\n  total "));
    EXPECT_NE(std::string::npos, rec.listing.find("\n\n  \"d2\":\n"));
}

// Whole outputs with their offsets counted by hand. Each long line is the
// indent, "-rw-r--r-- 1 0 2020-01-02 03:04 " and the name: the name starts 34
// bytes into its line. The block size of a megabyte keeps a directory
// operand's size to one digit on every file system.
TEST(Positions, ExactOffsets) {
    Fixture fx;
    for (const char *name : {"f", "d/a", "d1/a", "d2/b"})
        fx.file(name).times(name, utc(2020, 1, 2, 3, 4));
    expect_cases(vek_in(fx).args({"-lgGD", "--time-style=long-iso", "--block-size=1M"}),
                 {
                     // 10 bytes of total line, then the name at 10 + 34.
                     {{"d"}, text(R"(
  total 0
  -rw-r--r-- 1 0 2020-01-02 03:04 a
//NIMBE// 44 45
//NIMBE-OPTIONS// --quoting-style=literal
)")},
                     // Heading name at 2; its listing is 6 + 10 + 36 bytes; the empty line
                     // is byte 52; the second heading name at 55, its line at 69.
                     {{"d1", "d2"}, text(R"(
  d1:
  total 0
  -rw-r--r-- 1 0 2020-01-02 03:04 a

  d2:
  total 0
  -rw-r--r-- 1 0 2020-01-02 03:04 b
//NIMBE// 50 51 103 104
//SUBNIMBE// 2 4 55 57
//NIMBE-OPTIONS// --quoting-style=literal
)")},
                     // The operand's line is 36 bytes, the newline after the files is byte
                     // 36, the heading name at 39, the directory's line at 52.
                     {{"f", "d"}, text(R"(
  -rw-r--r-- 1 0 2020-01-02 03:04 f

  d:
  total 0
  -rw-r--r-- 1 0 2020-01-02 03:04 a
//NIMBE// 34 35 86 87
//SUBNIMBE// 39 40
//NIMBE-OPTIONS// --quoting-style=literal
)")},
                 });
}

TEST(Positions, OnlyForTheLongFormat) {
    Fixture fx;
    fx.file("a");
    expect_case(vek_in(fx), {{"-D", "-1"}, "a\n"});
}

}  // namespace
}  // namespace vek::e2e
