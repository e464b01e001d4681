// What guards the stock outlives every rewrite: its access control list and its extended
// attributes, as getfacl and getfattr show them, through Delete, import, import --replace,
// repair and edit, and an exported file's list through a new export over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/title_removal.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

// What `command` (run by the shell in `dir`) printed, with its status after it.
std::string shell_output(const fs::path& dir, const std::string& command) {
    // The echoed status is that of the whole && chain, so a failing cd or an early command that
    // stops the chain shows up as a nonzero status in the returned text.
    const std::string line = "cd '" + dir.string() + "' && " + command + " 2>&1; echo status $?";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return "popen failed";
    }
    std::string out;
    char chunk[256];
    // A line longer than 255 characters arrives in several chunks, which the appending joins
    // again.
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        out += chunk;
    }
    ::pclose(pipe);
    // The text already ends with the command's own status line, which is why what pclose returns
    // is not looked at.
    return out;
}

// The access list, the extended attributes (the list's own included) and the permission bits.
std::string guards_of(const fs::path& dir, const std::string& name) {
    // Ids stay numeric with -n, so the text does not depend on the machine's user names. getfattr
    // lists only the user namespace by default; "-m -" widens it to every attribute name, and -d
    // prints the values too.
    return shell_output(
        dir, "getfacl -n " + name + " && getfattr -d -m - " + name + " && stat -c %a " + name);
}

// Gives `name` in `dir` an access list entry letting the user nobody write it, and a user
// attribute; empty when it took, else why not (a file system without them).
std::string protect(const fs::path& dir, const std::string& name) {
    // The mode is set before the list because, once a list exists, chmod's group bits change its
    // mask. From 0640, setfacl widens the mask to cover the new rw entry, so stat then prints 660.
    fs::permissions(dir / name, fs::perms(0640));
    const std::string said =
        shell_output(dir, "setfacl -m u:" + std::to_string(kNobody) + ":rw " + name +
                              " && setfattr -n user.shop -v till-1 " + name);
    // Both tools are silent on success, so the status line alone means that both took effect.
    return said == "status 0\n" ? "" : said;
}

const Bytes kAnt = record_bytes("Ant", "Bo", 1);
const Bytes kX = record_bytes("x", "Co", 2);
// The start of a record without its end; placed after a whole record it gives repair something to
// change.
const Bytes kCut(kAnt.begin(), kAnt.begin() + 5);

// One way to rewrite the stock: the bytes it starts from and the action, which returns 0 on
// success. The name becomes part of the test's name, so it must be unique and alphanumeric.
struct Rewrite {
    const char* name;
    Bytes stock;
    std::function<int(const fs::path& dir)> run;
};

// GoogleTest finds this through the argument's namespace and prints the name where it would
// otherwise dump the struct's bytes.
void PrintTo(const Rewrite& rewrite, std::ostream* out) {
    *out << rewrite.name;
}

int run_tool(const fs::path& dir, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {}) {
    // The check on standard error is not fatal, so the status still reaches the caller and is
    // judged there as well.
    const RunResult run = run_stock_with(dir, args, env);
    EXPECT_EQ(run.err, "");
    return run.status;
}

class KeptProtection : public ::testing::TestWithParam<Rewrite> {
  protected:
    // The scratch directory is a member, so it exists before this body runs, although it is
    // declared further down.
    KeptProtection() {
        const std::string csv = "title,author,copies\nNew,Do,3\n";
        write_bytes(dir / "in.csv", Bytes(csv.begin(), csv.end()));
    }
    ScratchDir dir;
};

TEST_P(KeptProtection, TheStocksAccessListAndAttributesAreTheSameAfter) {
    const Rewrite& rewrite = GetParam();
    write_bytes(dir / "book", rewrite.stock);
    if (const std::string why = protect(dir.path(), "book"); !why.empty()) {
        GTEST_SKIP() << "the file system of " << dir.path()
                     << " keeps no access lists or user attributes: " << why;
    }
    const std::string before = guards_of(dir.path(), "book");
    // Without these two checks, a pair of identical error messages from getfacl or getfattr would
    // pass as unchanged guards.
    ASSERT_NE(before.find("user:" + std::to_string(kNobody) + ":rw-"), std::string::npos) << before;
    ASSERT_NE(before.find("user.shop=\"till-1\""), std::string::npos) << before;
    EXPECT_EQ(rewrite.run(dir.path()), 0);
    // A change that left the file alone would keep its guards trivially, so the bytes must differ.
    EXPECT_NE(read_bytes(dir / "book"), rewrite.stock) << "the stock was not rewritten";
    EXPECT_EQ(guards_of(dir.path(), "book"), before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRewrite, KeptProtection,
    ::testing::Values(Rewrite{"Delete", stock_of({kAnt, kX}),
                              [](const fs::path& dir) {
                                  // This case calls the removal in the test's own process; the
                                  // others run the stock tool.
                                  book buffer;
                                  return remove_title(dir.string(), "x", buffer).error ? 1 : 0;
                              }},
                      Rewrite{
                          "Import", stock_of({kAnt}),
                          [](const fs::path& dir) { return run_tool(dir, {"import", "in.csv"}); }},
                      Rewrite{"ImportReplace", stock_of({kAnt}),
                              [](const fs::path& dir) {
                                  return run_tool(dir, {"import", "--replace", "in.csv"});
                              }},
                      Rewrite{"Repair", stock_of({kAnt, kCut}),
                              [](const fs::path& dir) { return run_tool(dir, {"repair"}); }},
                      Rewrite{"Edit", stock_of({kAnt}),
                              [](const fs::path& dir) {
                                  const fs::path script = dir / "editor.sh";
                                  // The temporary stream closes at the end of this statement, so
                                  // the script is complete and no longer open for writing when it
                                  // is executed. The shell's printf turns the escapes into CR LF.
                                  std::ofstream(script)
                                      << "#!/bin/sh\nprintf 'Kim,Kip,2\\r\\n' >> \"$1\"\n";
                                  fs::permissions(script, fs::perms(0755));
                                  fs::create_directory(dir / "tmp");
                                  return run_tool(dir, {"edit"},
                                                  {{"VISUAL", script.string()},
                                                   {"TMPDIR", (dir / "tmp").string()}});
                              }}),
    [](const ::testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

TEST(KeptProtectionOfExport, AnExportOverAFileKeepsItsAccessList) {
    ScratchDir dir;
    write_bytes(dir / "book", stock_of({kAnt}));
    // The target must exist beforehand to have a list to keep; its four bytes differ from the
    // export, so the content check below proves it was replaced.
    write_bytes(dir / "out.csv", Bytes(4, 'o'));
    if (const std::string why = protect(dir.path(), "out.csv"); !why.empty()) {
        GTEST_SKIP() << "the file system of " << dir.path()
                     << " keeps no access lists or user attributes: " << why;
    }
    const std::string before = shell_output(dir.path(), "getfacl -n out.csv");
    const RunResult run = run_stock(dir.path(), {"export", "--output", "out.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text_of(dir / "out.csv"), "title,author,copies\r\nAnt,Bo,1\r\n");
    // Only the access list is compared here, not the user attribute that protect also set.
    EXPECT_EQ(shell_output(dir.path(), "getfacl -n out.csv"), before);
}

}  // namespace
}  // namespace bookshop::testing
