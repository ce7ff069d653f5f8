#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/command_line.h"
#include "platform/link_schemes.h"
#include "platform/xdg_link_schemes.h"

namespace fs = std::filesystem;

namespace {

fs::path temp_folder() {
    std::string tmpl = (fs::temp_directory_path() / "tavo-links-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void make_executable(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all);
}

const std::vector<std::string> tavo{"tavo"};

}  // namespace

TEST(LinkSchemes, SecondStartTakesOnlyALoneLinkOfOurScheme) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"lone link", {"prog", "tavo://settings"}, "tavo://settings"},
        {"scheme in capitals", {"prog", "TAVO:new"}, "TAVO:new"},
        {"two arguments", {"prog", "tavo://settings", "--paste"}, std::nullopt},
        {"no argument", {"prog"}, std::nullopt},
        {"look-alike scheme", {"prog", "tavox://settings"}, std::nullopt},
        {"scheme without a colon", {"prog", "tavo"}, std::nullopt},
        {"other scheme", {"prog", "https://tavo.test"}, std::nullopt},
        {"command-line word", {"prog", "--settings"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::second_start_link(c.arguments, tavo), c.expected) << c.name;
    EXPECT_EQ(platform::link_payload("tavo://a\"b"), R"(["tavo://a\"b"])");
    EXPECT_EQ(platform::link_payload("tavo://\xff"), "[\"tavo://\xEF\xBF\xBD\"]") << "bytes that are not UTF-8";
}

TEST(LinkSchemes, ExecPathsThatStandUnquoted) {
    struct Case {
        const char* path;
        bool plain;
    };
    const Case cases[] = {
        {"/home/u/.local/bin/tavo-desktop", true},
        {"/opt/tavo_1.2+b,x@y/tavo-desktop", true},
        {"relative/tavo-desktop", false},
        {"/home/a user/tavo-desktop", false},
        {"/home/u/tavo\"desktop", false},
        {"/home/u/tavo'desktop", false},
        {"/home/u/100%/tavo-desktop", false},
        {"/home/u/*/tavo-desktop", false},
        {"/home/u/$HOME/tavo-desktop", false},
        {"/home/u/t\\avo", false},
        {"/home/u/t;avo", false},
        {"/home/\xC3\xA9/tavo-desktop", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::is_plain_exec_path(c.path), c.plain) << c.path;
}

TEST(LinkSchemes, HandlerProgramIsTheLauncherOnlyFromThePerUserInstall) {
    fs::path root = temp_folder();
    platform::LinkHandlerPlaces places{root / "data", root / "home", {}};
    fs::path installed = root / "data/app.tavo.desktop/versions/0.2.1/tavo-desktop";
    fs::path launcher = root / "home/.local/bin/tavo-desktop";
    fs::path build_tree = root / "build/tavo-desktop";

    places.program = installed;
    EXPECT_EQ(platform::handler_program(places, "app.tavo.desktop"), installed) << "no launcher yet";
    make_executable(launcher);
    EXPECT_EQ(platform::handler_program(places, "app.tavo.desktop"), launcher);
    EXPECT_EQ(platform::handler_program(places, "app.tavo.desktop.staging"), installed) << "another build's install";
    places.program = build_tree;
    EXPECT_EQ(platform::handler_program(places, "app.tavo.desktop"), build_tree) << "a build tree runs itself";
    places.program = root / "data/app.tavo.desktop/versions-old/tavo-desktop";
    EXPECT_EQ(platform::handler_program(places, "app.tavo.desktop"), places.program);
    fs::remove_all(root);
}

TEST(LinkSchemes, WritesTheDesktopEntry) {
    fs::path root = temp_folder();
    platform::LinkHandlerPlaces places{root / "data", root / "home", "/opt/tavo/tavo-desktop"};
    auto commands = platform::write_link_handler(places, "app.tavo.desktop", "TAVO Desktop", tavo);
    ASSERT_TRUE(commands) << commands.error();
    fs::path entry = root / "data/applications/app.tavo.desktop.desktop";
    EXPECT_EQ(read(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=TAVO Desktop\n"
              "Exec=/opt/tavo/tavo-desktop %u\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "MimeType=x-scheme-handler/tavo;\n");
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(entry.string() + ".tmp"));
    EXPECT_EQ(*commands, (std::vector<std::vector<std::string>>{
                             {"update-desktop-database", (root / "data/applications").string()},
                             {"xdg-mime", "default", "app.tavo.desktop.desktop", "x-scheme-handler/tavo"}}));

    // Written again at the next start, over the old entry.
    places.program = "/opt/tavo2/tavo-desktop";
    ASSERT_TRUE(platform::write_link_handler(places, "app.tavo.desktop", "TAVO Desktop", tavo));
    EXPECT_NE(read(entry).find("Exec=/opt/tavo2/tavo-desktop %u\n"), std::string::npos);
    fs::remove_all(root);
}

TEST(LinkSchemes, AProgramPathWithBlanksIsReachedThroughALink) {
    fs::path root = temp_folder();
    fs::path program = root / "my builds/tavo \"desktop\"";
    make_executable(program);
    platform::LinkHandlerPlaces places{root / "data", root / "home", program};
    ASSERT_TRUE(platform::write_link_handler(places, "app.tavo.desktop", "TAVO Desktop", tavo));
    fs::path link = root / "data/app.tavo.desktop/tavo-desktop-link";
    EXPECT_EQ(fs::read_symlink(link), program);
    EXPECT_NE(read(root / "data/applications/app.tavo.desktop.desktop").find("Exec=" + link.string() + " %u\n"),
              std::string::npos);

    // A data folder that cannot stand unquoted either is an error, and nothing is written.
    platform::LinkHandlerPlaces spaced{root / "da ta", root / "home", program};
    EXPECT_FALSE(platform::write_link_handler(spaced, "app.tavo.desktop", "TAVO Desktop", tavo));
    EXPECT_FALSE(fs::exists(root / "da ta/applications"));
    fs::remove_all(root);
}

TEST(CommandLine, BlanksArgumentsWhereOtherUsersReadThem) {
    auto before = platform::own_command_line();
    ASSERT_TRUE(before) << before.error();
    ASSERT_GE(before->size(), 2u) << "the test runs with its filter argument";
    std::size_t last = before->size() - 1;
    ASSERT_FALSE((*before)[last].empty());
    ASSERT_TRUE(platform::blank_own_arguments({last}));

    auto after = platform::own_command_line();
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), last + (*before)[last].size() + 1) << "the argument reads as a run of empty ones";
    for (std::size_t i = 0; i < last; ++i) EXPECT_EQ((*after)[i], (*before)[i]);
    for (std::size_t i = last; i < after->size(); ++i) EXPECT_EQ((*after)[i], "");
    EXPECT_FALSE(platform::blank_own_arguments({after->size() + 5}));
}
