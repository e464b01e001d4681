// bookshop-stock edit: the stock round-trips through the user's editor, and never undoes a
// change another program made meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

const Bytes kDune = record_bytes("Dune", "Herbert", 3);
const Bytes kEmma = record_bytes("Emma", "Austen", 1);

class Edit : public ::testing::Test {
  protected:
    Edit() {
        write_bytes(dir / "book", stock_of({kDune, kEmma}));
        fs::create_directory(dir / "tmp");
    }
    // Runs edit with `editor` as the editor: a shell script, given the file to edit as $1.
    RunResult edit_with(const std::string& editor) {
        const fs::path script = dir / "editor.sh";
        std::ofstream(script) << "#!/bin/sh\n" << editor << "\n";
        fs::permissions(script, fs::perms(0755));
        return run_stock_with(
            dir.path(), {"edit"},
            {{"VISUAL", ""}, {"EDITOR", script.string()}, {"TMPDIR", (dir / "tmp").string()}});
    }
    // The edited file that a failed edit kept, as its last line names it.
    fs::path kept_file(const RunResult& run) const {
        const std::string marker = "the edited file is kept: ";
        const std::size_t at = run.err.rfind(marker);
        EXPECT_NE(at, std::string::npos) << run.err;
        if (at == std::string::npos) {
            return {};
        }
        std::string name = run.err.substr(at + marker.size());
        name.pop_back();  // the line end
        return name;
    }
    ScratchDir dir;
};

TEST_F(Edit, APlainEditLandsAndLeavesNothingBehind) {
    const RunResult run = edit_with(
        "sed -i 's/^Emma,Austen,1/Emma,Austen,4/' \"$1\" && printf 'Kim,Kipling,2\\r\\n' >> "
        "\"$1\"");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 3 records, replacing 2\n");
    EXPECT_EQ(read_bytes(dir / "book"), stock_of({kDune, record_bytes("Emma", "Austen", 4),
                                                  record_bytes("Kim", "Kipling", 2)}));
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(Edit, TheEditorSeesTheStockAsCsvInAFileOfItsOwn) {
    const RunResult run = edit_with("cp \"$1\" seen.csv; stat -c %a \"$1\" > mode.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text_of(dir / "seen.csv"),
              "title,author,copies\r\nDune,Herbert,3\r\nEmma,Austen,1\r\n");
    EXPECT_EQ(text_of(dir / "mode.txt"), "600\n");
    EXPECT_EQ(run.out, "no changes; nothing imported\n");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A till sells while the stock is being edited: the sale stays, and so does the edit, in
// its file, for the user to take again.
TEST_F(Edit, AnEditWhileAnotherProgramBuysKeepsTheSaleAndTheEditedFile) {
    const RunResult run = edit_with(
        "sed -i 's/^Emma,Austen,1/Emma,Austen,4/' \"$1\" && "
        "printf '  1\\nnew by 5\\n n\\n' | BOOKSHOP_DISPLAY=headless " BOOKSHOP_BINARY
        " >/dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bookshop-stock: book: changed by another program since it was "
                           "exported; nothing imported\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_bytes(dir / "book"), stock_of({kDune, kEmma, record_bytes("new", "by", 5)}));
    const fs::path kept = kept_file(run);
    EXPECT_EQ(kept.parent_path(), dir / "tmp");
    EXPECT_EQ(text_of(kept), "title,author,copies\r\nDune,Herbert,3\r\nEmma,Austen,4\r\n");
}

TEST_F(Edit, ABadRowImportsNothingAndKeepsTheEditedFile) {
    const RunResult run = edit_with("printf 'The Hobbit,Tolkien,2\\r\\n' >> \"$1\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(":4: title has a blank (the program reads single words)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_bytes(dir / "book"), stock_of({kDune, kEmma}));
    EXPECT_NE(text_of(kept_file(run)).find("The Hobbit"), std::string::npos);
}

TEST_F(Edit, AFailedEditorImportsNothingAndKeepsTheFile) {
    const RunResult run = edit_with("echo 'Dune,Herbert,9' >> \"$1\"; exit 3");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("bookshop-stock: the editor ended with status 3; nothing imported\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_bytes(dir / "book"), stock_of({kDune, kEmma}));
    EXPECT_TRUE(fs::exists(kept_file(run)));
}

// An editor that removed the file leaves nothing to keep: that is what is said.
TEST_F(Edit, AnEditedFileThatIsGoneIsSaidSo) {
    for (const char* editor : {"rm \"$1\"", "rm \"$1\"; exit 3"}) {
        SCOPED_TRACE(editor);
        const RunResult run = edit_with(editor);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("bookshop-stock: the edited file is gone: "), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("kept"), std::string::npos) << run.err;
        EXPECT_EQ(read_bytes(dir / "book"), stock_of({kDune, kEmma}));
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

}  // namespace
}  // namespace bookshop::testing
