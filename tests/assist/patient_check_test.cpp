// The patient check's pieces: the service's answer read or refused, the verdict table, the stop
// texts, the request body, and the title fingerprint.
#include <gtest/gtest.h>

#include <highwayhash/sip_hash.h>

#include <string>

#include "assist/patient_check.h"
#include "assist/title_fingerprint.h"

namespace {

using nlohmann::json;
using tavo::assist::PatientCheck;
namespace verdict = tavo::assist::verdict;

TEST(PatientVerdict, Table) {
    const tavo::ScreenPatient named{"Ada Lovelace", "1815-12-10", std::nullopt, 0.9};
    const tavo::ScreenPatient blanks{"  \t ", std::nullopt, std::nullopt, 0.9};
    const verdict::PatientStop mismatch{"Different patient",
                                        "The chart on screen is not this visit's patient. Nothing was typed."};
    const verdict::PatientStop unreadable{
        "Can't confirm the patient",
        "Open the patient's chart so the name and date of birth are visible, then try again."};
    using Result = std::variant<verdict::Proceed, verdict::PatientStop, verdict::Ask>;
    struct Row {
        const char* name;
        PatientCheck check;
        bool expected;
        Result result;
    } rows[] = {
        {"stop with a mismatch", {"stop", {"PATIENT_MISMATCH"}, named}, true, mismatch},
        {"stop without codes", {"stop", {}, named}, true, unreadable},
        {"both codes: the mismatch wins", {"stop", {"PATIENT_UNREADABLE", "PATIENT_MISMATCH"}, named}, true, mismatch},
        {"proceed with a patient", {"proceed", {}, named}, true, verdict::Proceed{}},
        {"proceed without a patient", {"proceed", {}, named}, false, unreadable},
        {"proceed with stops listed", {"proceed", {"PATIENT_MISMATCH"}, named}, true, unreadable},
        {"confirm without a patient", {"confirm", {}, named}, false, verdict::Ask{}},
        {"confirm though the visit has one", {"confirm", {}, named}, true, unreadable},
        {"confirm with stops", {"confirm", {"X"}, named}, false, unreadable},
        {"confirm, a blank name", {"confirm", {}, blanks}, false, unreadable},
        {"confirm, no name", {"confirm", {}, {}}, false, unreadable},
        {"another decision", {"Proceed", {}, named}, true, unreadable},
    };
    for (const auto& row : rows) EXPECT_EQ(tavo::assist::patient_verdict(row.check, row.expected), row.result) << row.name;
}

TEST(PatientCheckAnswer, ReadOrUnexpected) {
    auto read = [](const char* text) { return tavo::assist::read_patient_check(json::parse(text)); };
    EXPECT_EQ(read(R"({"decision":"confirm","stops":["A"],"patient":{"name":"Ada","healthCard":null,"confidence":0.5},"x":1})"),
              (PatientCheck{"confirm", {"A"}, {"Ada", std::nullopt, std::nullopt, 0.5}}));
    EXPECT_EQ(read(R"({"decision":"odd"})"), (PatientCheck{"odd", {}, {}}));  // read; the verdict judges it
    for (const char* bad : {R"(null)", R"([])", R"({})", R"({"decision":3})", R"({"decision":null})",
                            R"({"decision":"stop","stops":"PATIENT_MISMATCH"})", R"({"decision":"stop","stops":[1]})",
                            R"({"decision":"stop","patient":"Ada"})", R"({"decision":"stop","patient":{"name":5}})",
                            R"({"decision":"stop","patient":{"confidence":"high"}})"}) {
        auto result = read(bad);
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(result.error(), "Unexpected answer") << bad;
    }
}

TEST(PatientCheckBody, MembersAndTheEmrKey) {
    const tavo::WindowCapture capture{"png!", 640, 480, 1.0};
    const tavo::Patient patient{"Ada", "1815-12-10", std::nullopt};
    EXPECT_EQ(tavo::assist::patient_check_body(capture, patient, "accuro"),
              (json{{"image", "cG5nIQ=="}, {"mediaType", "image/png"}, {"width", 640}, {"height", 480},
                    {"expectedPatient", {{"name", "Ada"}, {"dateOfBirth", "1815-12-10"}, {"healthCard", nullptr}}},
                    {"emr", "accuro"}}));
    for (const char* key : {"oscar", "accuro", "ps-suite", "med-access"})
        EXPECT_EQ(tavo::assist::patient_check_body(capture, std::nullopt, key)["emr"], key);
    for (const char* key : {"other", "Oscar", "epic", ""})
        EXPECT_EQ(tavo::assist::patient_check_body(capture, std::nullopt, key)["emr"], "other") << key;
    EXPECT_TRUE(tavo::assist::patient_check_body(capture, std::nullopt, "oscar")["expectedPatient"].is_null());
}

// The hash input as a 512-unit window-text read gives it: the unit count, then the units.
std::uint64_t sip(const std::u16string& units) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((units.size() >> (8 * i)) & 0xff));
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xff));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    const highwayhash::HH_U64 key[2] = {0, 0};
    return highwayhash::SipHash13(key, bytes.data(), bytes.size());
}

TEST(TitleFingerprintHash, CountPrefixCutAndBadText) {
    using tavo::assist::title_fingerprint;
    EXPECT_EQ(title_fingerprint("Chart: Åda"), sip(u"Chart: Åda"));
    EXPECT_EQ(title_fingerprint("a😀"), sip(u"a\xD83D\xDE00"));  // two units for the emoji
    EXPECT_NE(title_fingerprint("ab"), title_fingerprint("ba"));
    // At most 511 units: longer titles are cut there, and a pair does not straddle the cut.
    EXPECT_EQ(title_fingerprint(std::string(600, 'a')), sip(std::u16string(511, u'a')));
    EXPECT_EQ(title_fingerprint(std::string(510, 'a') + "😀"), sip(std::u16string(510, u'a')));
    // Text that is not UTF-8 is read, not thrown over.
    EXPECT_TRUE(title_fingerprint("Chart \xff\xfe broken").has_value());
}

}  // namespace
