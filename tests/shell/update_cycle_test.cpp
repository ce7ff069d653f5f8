/*
 * Runs the update cycle, the restart from the tray and the update loop against a fake app, with
 * HTTP answered from a map of URLs to responses. A test puts a signed manifest and a download into
 * the map with offer(), runs a cycle, then checks its outcome, the logged lines, the held version,
 * the tray item or the status text. The signing key is made once per suite and shared by its
 * tests, while the app, the answers and the recorded requests are new for each test. A restart
 * acts on the held update, so the restart tests first need a cycle that ends in Ready.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assist/assist_state.h"
#include "dictation/ptt_state.h"
#include "dictation/visit_state.h"
#include "emr/emr_state.h"
#include "fakes/fake_app.h"
#include "minisign_fixture.h"
#include "shell/app_state.h"
#include "shell/tray.h"
#include "shell/update.h"

namespace {

using namespace std::chrono_literals;
using testing_minisign::base64;

const std::string manifest_url = "https://updates.tavo.test/latest.json";
const std::string download_url = "https://updates.tavo.test/0.2.54/tavo-desktop";
const std::string program_bytes = "the signed program 0.2.54";

struct Signed {
    // Must stay declared before signer: members are initialised in declaration order, and signer
    // is built from this folder.
    std::filesystem::path folder = testing_minisign::temp_folder("tavo-update-cycle");
    testing_minisign::Signer signer{folder};
    ~Signed() { std::filesystem::remove_all(folder); }
};

// The signature file has several lines, which a JSON string cannot hold raw, so the whole file
// goes in as one Base64 text. The sole platform entry is linux-x86_64, so a cycle can reach Ready
// only where that is the platform it looks for.
std::string manifest_for(const std::string& version, const std::string& signature_file) {
    return R"({"version":")" + version + R"(","notes":"","pub_date":"2026-12-31T00:00:00Z","platforms":{"linux-x86_64":{"url":")" +
           download_url + R"(","signature":")" + base64(signature_file) + R"("}}})";
}

// Shares its name with the outcome type in tavo, which is why outcomes are written as
// tavo::UpdateCycle throughout.
struct UpdateCycle : ::testing::Test {
    // Null until SetUpTestSuite runs, so tables built at program start may touch it only inside
    // lambdas that run later. The derived parameterised suites use this same pointer; suites run
    // one after another, and each makes and drops its own keys.
    static inline std::unique_ptr<Signed> keys;
    static void SetUpTestSuite() { keys = std::make_unique<Signed>(); }
    static void TearDownTestSuite() { keys.reset(); }

    fakes::FakeApp fake;
    // Keyed by the exact URL. A URL with no entry acts as an unreachable server and yields the
    // error "no route".
    std::map<std::string, std::expected<platform::HttpResponse, std::string>> answers;
    std::vector<platform::HttpRequest> requests;

    void SetUp() override {
        // The tests look for the restart item in this tray, so it has to exist before a cycle
        // runs. Lines logged while building it are dropped afterwards, to leave only those of the
        // test.
        ASSERT_TRUE(tavo::build_tray_icon(fake.app));
        fake.forget_lines();
    }

    tavo::UpdateEndpoint endpoint() { return {manifest_url, keys->signer.public_key_text()}; }
    // The returned function holds a pointer to the fixture and must not outlive it. It records a
    // request before looking up the answer, so failed requests are counted too.
    tavo::HttpGet http() {
        return [this](const platform::HttpRequest& request) -> std::expected<platform::HttpResponse, std::string> {
            requests.push_back(request);
            auto it = answers.find(request.url);
            if (it == answers.end()) return std::unexpected(std::string("no route"));
            return it->second;
        };
    }
    // What was signed and what is served are separate arguments, so a case can make them disagree.
    // Both entries are overwritten, so a case that wants a different answer for one URL must set
    // it after this call.
    void offer(const std::string& version, const std::string& signature_file, const std::string& bytes) {
        answers[manifest_url] = platform::HttpResponse{200, manifest_for(version, signature_file)};
        answers[download_url] = platform::HttpResponse{200, bytes};
    }
    tavo::UpdateCycle cycle() { return tavo::run_update_cycle(fake.app, endpoint(), http()); }
    std::vector<std::string> update_lines() { return fake.lines_starting("update:"); }
    // Copies the version out while the lock is held, so the caller keeps nothing that points into
    // the shared state.
    std::optional<std::string> held() {
        auto pending = tavo::state<tavo::UpdateState>(fake.app).pending.lock();
        if (!*pending) return std::nullopt;
        return (*pending)->version;
    }
    bool tray_offers_restart() { return fake.fw.system_tray.entry("tavo", "update-restart").has_value(); }
};

TEST_F(UpdateCycle, SignedNewerReleaseIsStoredAnnouncedAndOfferedInTheTray) {
    offer("0.2.54", keys->signer.sign(program_bytes, "version:0.2.54"), program_bytes);
    EXPECT_EQ(cycle(), tavo::UpdateCycle::Ready);
    EXPECT_EQ(update_lines(), (std::vector<std::string>{"update: 0.2.54 available, downloading", "update: 0.2.54 ready"}));
    EXPECT_EQ(held(), "0.2.54");
    EXPECT_TRUE(tray_offers_restart());
    EXPECT_EQ(fake.shared().status.get(), "Update 0.2.54 ready");
    // The manifest request comes first and the download second. The count is asserted because the
    // checks below index into the vector.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].accept, "application/json");
    // The size limit travels with the request, so it is for the HTTP layer to apply; here the test
    // only checks that at most 65536 bytes are asked for.
    EXPECT_LE(requests[0].max_bytes, 64u * 1024);
    EXPECT_EQ(requests[1].accept, "application/octet-stream");

    // While an update is held, a cycle does nothing at all.
    requests.clear();
    EXPECT_EQ(cycle(), tavo::UpdateCycle::Held);
    EXPECT_TRUE(requests.empty());
}

struct FailCase {
    const char* name;
    // Runs inside the test body, when the fixture and the suite's keys exist. The table itself is
    // built before either.
    std::function<void(UpdateCycle&)> arrange;
    tavo::UpdateCycle outcome;
    // Compared with the last update line only, because a cycle may log an earlier one, as the
    // successful cycle does with "available, downloading".
    const char* last_line;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show a failing
// case by name. Without it, the parameter would be printed as raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// The cases follow the order of a cycle: the manifest check first, then the download, then the
// signature over the downloaded bytes and the version it names. UpToDate is no error, but shares
// the table because it too must store nothing.
const FailCase fail_cases[] = {
    {"UpToDate", [](UpdateCycle& t) { t.answers[manifest_url] = platform::HttpResponse{200, R"({"version":"0.2.53","platforms":{}})"}; },
     tavo::UpdateCycle::UpToDate, "update: up to date"},
    {"ManifestUnreachable", [](UpdateCycle&) {}, tavo::UpdateCycle::CheckFailed, "update: check failed: no route"},
    {"ManifestNotFound", [](UpdateCycle& t) { t.answers[manifest_url] = platform::HttpResponse{404, "{}"}; },
     tavo::UpdateCycle::CheckFailed, "update: check failed: Manifest request failed with status: 404"},
    {"ManifestBroken", [](UpdateCycle& t) { t.answers[manifest_url] = platform::HttpResponse{200, "<html>"}; },
     tavo::UpdateCycle::CheckFailed, "update: check failed: the release manifest is not JSON"},
    {"DownloadStatus",
     [](UpdateCycle& t) {
         t.offer("0.2.54", UpdateCycle::keys->signer.sign(program_bytes, "version:0.2.54"), program_bytes);
         // Has to follow offer(), which would put the 200 answer back. The manifest stays valid,
         // so the cycle gets as far as the download.
         t.answers[download_url] = platform::HttpResponse{503, ""};
     },
     tavo::UpdateCycle::DownloadFailed, "update: download failed: Download request failed with status: 503"},
    {"FlippedByte",
     [](UpdateCycle& t) {
         std::string flipped = program_bytes;
         // Index 3 is the space after "the": 0x20 ^ 0x20 gives 0x00. The length stays at 25 bytes,
         // so a length check alone would not notice the change.
         flipped[3] ^= 0x20;
         // The signature is made over the original bytes while the changed ones are served.
         t.offer("0.2.54", UpdateCycle::keys->signer.sign(program_bytes, "version:0.2.54"), flipped);
     },
     tavo::UpdateCycle::DownloadFailed, "update: download failed: the update's signature does not match its bytes"},
    {"WrongVersion",
     [](UpdateCycle& t) { t.offer("0.2.54", UpdateCycle::keys->signer.sign(program_bytes, "version:0.2.55"), program_bytes); },
     tavo::UpdateCycle::DownloadFailed, "update: download failed: the update's signature is not for version 0.2.54"},
};

struct UpdateCycleFailure : UpdateCycle, ::testing::WithParamInterface<FailCase> {};

TEST_P(UpdateCycleFailure, CostsOneLineAndStoresNothing) {
    GetParam().arrange(*this);
    EXPECT_EQ(cycle(), GetParam().outcome);
    auto lines = update_lines();
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), GetParam().last_line);
    EXPECT_FALSE(held());
    EXPECT_FALSE(tray_offers_restart());
    EXPECT_EQ(fake.shared().status.get(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCycleFailure, ::testing::ValuesIn(fail_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the two ways a cycle ends before sending a request. A bad key is logged as one setup
// failure, while a bad address gives its own outcome and logs nothing, so the count of update
// lines stays at one.
TEST_F(UpdateCycle, AKeyThatDoesNotParseIsASetupFailureWithoutTraffic) {
    EXPECT_EQ(tavo::run_update_cycle(fake.app, {manifest_url, "bm90IGEga2V5"}, http()), tavo::UpdateCycle::SetupFailed);
    ASSERT_EQ(update_lines().size(), 1u);
    EXPECT_TRUE(update_lines()[0].starts_with("update: setup failed: update public key:")) << update_lines()[0];
    EXPECT_TRUE(requests.empty());
    // An address that does not parse ends the cycle without a word.
    EXPECT_EQ(tavo::run_update_cycle(fake.app, {"https://a b/latest.json", endpoint().public_key}, http()),
              tavo::UpdateCycle::NoAddress);
    EXPECT_EQ(update_lines().size(), 1u);
}

// The restart's refusals keep the update and its tray item for later.
struct Refusal {
    const char* name;
    // Applied after a cycle has stored the update, so the refusal is seen with something to lose.
    std::function<void(fakes::FakeApp&)> busy;
    const char* status;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// Each case puts one piece of app state into a busy condition and names the status text the user
// should then see. The guard returned by lock() is a temporary that ends with its statement, so no
// lock is still held when the restart reads the state.
const Refusal refusals[] = {
    {"Dictating", [](auto& f) { f.ptt().key_session.lock()->status = tavo::KeySessionStatus::Recording; },
     "Finish the dictation first"},
    {"DictationWriting", [](auto& f) { f.ptt().key_session.lock()->status = tavo::KeySessionStatus::Writing; },
     "Finish the dictation first"},
    {"VisitStarting",
     [](auto& f) { tavo::state<tavo::VisitState>(f.app).recording.lock()->status = tavo::VisitStatus::Starting; },
     "Finish the visit recording first"},
    {"VisitUploading",
     [](auto& f) { tavo::state<tavo::VisitState>(f.app).recording.lock()->status = tavo::VisitStatus::Processing; },
     "Finish the visit recording first"},
    {"NotePaste", [](auto& f) { f.shared().paste_busy = true; }, "Finish the note paste first"},
    {"SendToEmr",
     [](auto& f) {
         // Registers the state first, since the next line looks it up by type.
         f.fw.states().manage(std::make_unique<tavo::EmrState>());
         tavo::state<tavo::EmrState>(f.app).busy = true;
     },
     "Finish Send to EMR first"},
    {"AssistRun",
     [](auto& f) {
         f.fw.states().manage(std::make_unique<tavo::AssistState>());
         tavo::state<tavo::AssistState>(f.app).running = true;
     },
     "Finish the EMR Assist run first"},
};

struct UpdateRestartRefusal : UpdateCycle, ::testing::WithParamInterface<Refusal> {};

// A refusal shows in the status text and logs no update line. The log is cleared after the cycle,
// so its "ready" line cannot be mistaken for one from the restart.
TEST_P(UpdateRestartRefusal, KeepsTheUpdateAndItsTrayItem) {
    offer("0.2.54", keys->signer.sign(program_bytes, "version:0.2.54"), program_bytes);
    // Asserted because a restart with nothing held does nothing, and the checks below would then
    // fail for the wrong reason.
    ASSERT_EQ(cycle(), tavo::UpdateCycle::Ready);
    GetParam().busy(fake);
    fake.forget_lines();
    // Goes through the tray item instead of calling update_restart directly, so the link from the
    // item to the restart is tested as well.
    ASSERT_TRUE(fake.fw.system_tray.choose("update-restart"));
    EXPECT_EQ(fake.shared().status.get(), GetParam().status);
    EXPECT_EQ(held(), "0.2.54");
    EXPECT_TRUE(tray_offers_restart());
    EXPECT_TRUE(update_lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRestartRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The test program lies outside a per-user install, so the install step fails for real without a
// fake. Unlike a refusal, a failed install drops the held update and removes the tray item.
TEST_F(UpdateCycle, InstallOutsideAPerUserInstallFailsAndDropsTheUpdate) {
    offer("0.2.54", keys->signer.sign(program_bytes, "version:0.2.54"), program_bytes);
    ASSERT_EQ(cycle(), tavo::UpdateCycle::Ready);
    fake.forget_lines();
    tavo::update_restart(fake.app);
    auto lines = update_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "update: installing 0.2.54");
    EXPECT_TRUE(lines[1].starts_with("update: install failed: ")) << lines[1];
    EXPECT_NE(lines[1].find("does not run from a per-user install"), std::string::npos) << lines[1];
    EXPECT_EQ(fake.shared().status.get(), "Update failed, try again later");
    EXPECT_FALSE(held());
    EXPECT_FALSE(tray_offers_restart());
    // Nothing held: the item does nothing, without a word.
    fake.forget_lines();
    tavo::update_restart(fake.app);
    EXPECT_TRUE(update_lines().empty());
}

TEST(UpdateEndpoint, TrimsTheBaseAndNeedsAKeyAndHttps) {
    // Surrounding blanks and the run of trailing slashes go before "/latest.json" is added, so the
    // result has one slash there. The key loses its newline, spaces and tab and becomes "KEY=".
    auto ok = tavo::update_endpoint_from("  https://cdn.tavo.test/desktop///  ", "\n KEY= \t");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->manifest_url, "https://cdn.tavo.test/desktop/latest.json");
    EXPECT_EQ(ok->public_key, "KEY=");
    EXPECT_FALSE(tavo::update_endpoint_from("https://cdn.tavo.test", "  "));
    EXPECT_FALSE(tavo::update_endpoint_from("http://cdn.tavo.test", "KEY="));
    EXPECT_FALSE(tavo::update_endpoint_from("", "KEY="));
}

TEST(UpdateLoop, FirstCycleAfterAMinuteThenEverySixHours) {
    fakes::FakeApp fake;
    tavo::run_update_loop(fake.app, {manifest_url, "KEY="});
    // Counts cycles by their log lines, as each cycle here fails its setup and logs that once. The
    // same program reaches Ready through run_update_cycle, so the install check is not part of
    // that function.
    auto cycles = [&] { return fake.lines_starting("update: setup failed").size(); };
    fake.advance(59s);
    EXPECT_EQ(cycles(), 0u);
    fake.advance(1s);
    ASSERT_EQ(cycles(), 1u);  // the test program is no per-user install
    EXPECT_NE(fake.lines_starting("update:")[0].find("per-user install"), std::string::npos);
    // Six hours are 21600 seconds. Stopping one second short and then adding it pins the interval
    // from both sides, as 59 s plus 1 s does for the first cycle.
    fake.advance(21599s);
    EXPECT_EQ(cycles(), 1u);
    fake.advance(1s);
    EXPECT_EQ(cycles(), 2u);
}

}  // namespace
