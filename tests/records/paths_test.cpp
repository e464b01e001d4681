// The path helpers: a path split and joined as the user knows it, symbolic links followed to
// the file at their end from each link's own folder, and names compared by device and inode.
#include "records/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "records/stock_errors.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;

TEST(Paths, APathIsSplitIntoItsFolderAndNameAndJoinedBack) {
    struct Case {
        std::string path;
        std::string folder;
        std::string name;
    };
    const Case cases[] = {
        {"book", ".", "book"},
        {"/book", "/", "book"},
        {"shop/book", "shop", "book"},
        {"/srv/shop/book", "/srv/shop", "book"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.path);
        EXPECT_EQ(folder_of(each.path), each.folder);
        EXPECT_EQ(name_of(each.path), each.name);
        EXPECT_EQ(path_in(folder_of(each.path), name_of(each.path)), each.path);
    }
    // A name in the current directory is the name alone, as the user typed it.
    EXPECT_EQ(path_in("", "book"), "book");
    EXPECT_EQ(path_in(".", "book"), "book");
    EXPECT_EQ(path_in("shop/", "book"), "shop/book");
}

class FollowLinks : public ::testing::Test {
  protected:
    FollowLinks() {
        fs::create_directories(dir / "shop");
        fs::create_directories(dir / "other");
        write_bytes(dir / "shop" / "book", {1, 2, 3});
    }
    void link(const std::string& target, const fs::path& name) {
        ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0) << name;
    }
    std::string followed(const fs::path& path) {
        std::string final_path;
        const StockError failure = follow_links(path.string(), final_path);
        EXPECT_FALSE(failure) << failure.error.message();
        return final_path;
    }
    ScratchDir dir;
};

TEST_F(FollowLinks, EachLinkIsReadFromItsOwnFolderToTheFileAtTheEnd) {
    link("shop/book", dir / "relative");
    link((dir / "shop" / "book").string(), dir / "absolute");
    link("../shop/book", dir / "other" / "up");
    link("other/up", dir / "chain");
    link("shop/absent", dir / "dangling");
    const std::string book = (dir / "shop" / "book").string();
    EXPECT_EQ(followed(dir / "relative"), (dir / "shop/book").string());
    EXPECT_EQ(followed(dir / "absolute"), book);
    EXPECT_EQ(followed(dir / "other" / "up"), (dir / "other/../shop/book").string());
    EXPECT_EQ(followed(dir / "chain"), (dir / "other/../shop/book").string());
    // The last one may not exist yet: it is the file a write would make.
    EXPECT_EQ(followed(dir / "dangling"), (dir / "shop/absent").string());
    // A file that is no link, and a name that is nothing yet, are themselves.
    EXPECT_EQ(followed(dir / "shop" / "book"), book);
    EXPECT_EQ(followed(dir / "absent"), (dir / "absent").string());
}

TEST_F(FollowLinks, LinksInACircleAreRefusedAsTheKernelRefusesThem) {
    link("second", dir / "first");
    link("first", dir / "second");
    std::string final_path;
    const StockError failure = follow_links((dir / "first").string(), final_path);
    EXPECT_EQ(failure.step, StockStep::finding_target);
    EXPECT_EQ(failure.error, std::errc::too_many_symbolic_link_levels);
}

TEST_F(FollowLinks, ANameNamesAFileOnlyItselfAndAHardLinkIsTheSameFile) {
    const fs::path book = dir / "shop" / "book";
    struct stat status{};
    ASSERT_EQ(::stat(book.c_str(), &status), 0);
    ASSERT_EQ(::link(book.c_str(), (dir / "shop" / "hard").c_str()), 0);
    link("shop/book", dir / "soft");
    EXPECT_TRUE(names_file(book.string(), status));
    EXPECT_TRUE(names_file((dir / "shop" / "hard").string(), status));
    // A link's own name is the link, not the file it leads to.
    EXPECT_FALSE(names_file((dir / "soft").string(), status));
    EXPECT_FALSE(names_file((dir / "absent").string(), status));

    struct stat hard{};
    ASSERT_EQ(::stat((dir / "shop" / "hard").c_str(), &hard), 0);
    EXPECT_TRUE(same_file(status, hard));
    // Replaced under its name, the name names another file.
    write_bytes(dir / "other" / "new", {4});
    fs::rename(dir / "other" / "new", book);
    EXPECT_FALSE(names_file(book.string(), status));
}

}  // namespace
}  // namespace bookshop::testing
