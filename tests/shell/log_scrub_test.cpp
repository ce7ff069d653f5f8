/*
 * Pins how log text is stripped of details that could identify a patient. log_scrub_digits keeps
 * the text and replaces long digit runs with "#", while log_scrub cuts an identifier down to a
 * short ASCII token and then masks digits in it. Both suites are tables of input and expected
 * output, so a change of rule shows up as the named rows it breaks.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/log_scrub.h"

namespace {

// Shared by both suites. The name becomes part of the test's name, so it must be unique within its
// table and hold only ASCII letters, digits and underscores.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

class DigitRuns : public ::testing::TestWithParam<Case> {};

TEST_P(DigitRuns, MasksLongRunsAndKeepsTheRest) {
    EXPECT_EQ(tavo::log_scrub_digits(GetParam().input), GetParam().expected) << GetParam().input;
}

// A run may go on across a single space, dash, slash or dot, and only its digits count towards the
// six: "12345 6" has six and goes, "1/2/34" has four and stays. A dot in the run normally saves
// it, as in "123456.78", except in a date-like run of exactly three groups: "1.2-34-5678" goes,
// but with four groups "1.2-3-4-5678" stays. A colon ends a run, so "2024/03/14 09:30" loses the
// date and the hour and keeps ":30".
INSTANTIATE_TEST_SUITE_P(
    Table, DigitRuns,
    ::testing::Values(
        // Length boundary: five digits stay, six and more go.
        Case{"five_digits", "took 12345 ms", "took 12345 ms"},
        Case{"six_digits", "took 123456 ms", "took # ms"},
        Case{"seven_digits", "MRN 1234567", "MRN #"},
        Case{"whole_text", "1234567890123", "#"},
        Case{"run_at_end_of_text", "card 9876543210", "card #"},
        Case{"empty", "", ""},
        // Digits inside words stay, whatever follows them.
        Case{"after_ascii_letter", "MRN1234567", "MRN1234567"},
        Case{"after_cyrillic_letter", "Ж1234567", "Ж1234567"},
        Case{"after_cjk_ideograph", "患者1234567", "患者1234567"},
        Case{"after_devanagari_digit", "\u0967" "1234567", "\u0967" "1234567"},
        Case{"after_superscript_digit", "x\u00B2" "1234567", "x\u00B2" "1234567"},
        Case{"after_roman_numeral", "\u2163" "1234567", "\u2163" "1234567"},
        Case{"after_underscore", "id_1234567", "id_#"},
        Case{"after_no_break_space", "MRN\u00A0" "1234567", "MRN\u00A0#"},
        Case{"after_ill_formed_byte", "\xff" "1234567", "\xEF\xBF\xBD#"},
        // Digits of other scripts neither start nor continue a run.
        Case{"devanagari_digits_only", "\u0967\u0968\u0969\u096A\u096B\u096C\u096D",
             "\u0967\u0968\u0969\u096A\u096B\u096C\u096D"},
        Case{"arabic_indic_digit_after_run", "no 123456\u0663", "no #\u0663"},
        Case{"superscript_after_run", "no 123456\u00B2", "no #\u00B2"},
        // Dates: three groups with "/" or "-" go even with a "."; dotted dates stay.
        Case{"iso_birth_date", "born 1975-03-14", "born #"},
        Case{"slashed_date", "12/03/1975", "#"},
        Case{"short_slashed_date", "1/2/34", "1/2/34"},
        Case{"dotted_date", "on 14.03.1975", "on 14.03.1975"},
        Case{"dotted_iso_date", "2024.01.15", "2024.01.15"},
        Case{"dot_inside_a_dashed_date", "1.2-34-5678", "#"},
        Case{"date_then_time", "at 2024/03/14 09:30", "at #:30"},
        Case{"two_groups_no_dot", "123-456", "#"},
        Case{"four_groups_with_dot", "1.2-3-4-5678", "1.2-3-4-5678"},
        Case{"decimal_number", "123456.78", "123456.78"},
        Case{"many_dots", "1.2.3.4.5.6", "1.2.3.4.5.6"},
        // Phone numbers and separators.
        Case{"phone_with_spaces", "call 613 555 0199", "call #"},
        Case{"phone_with_dashes", "call 613-555-0199 now", "call # now"},
        Case{"phone_with_dots", "call 613.555.0199", "call 613.555.0199"},
        Case{"spaced_dash_splits", "12 - 3456789", "12 - #"},
        Case{"double_space_splits", "123  456789", "123  #"},
        Case{"trailing_dash_not_in_run", "123456-", "#-"},
        Case{"trailing_dot_not_in_run", "ref 1234567.", "ref #."},
        Case{"five_then_one_joined_by_space", "12345 6 times", "# times"},
        Case{"version_stays", "v1.2.3456789", "v1.2.3456789"},
        Case{"colon_ends_run", "12:345678", "12:#"},
        Case{"two_runs", "a 123456 b 654321 c 12", "a # b # c 12"}),
    [](const auto& info) { return std::string(info.param.name); });

class Identifiers : public ::testing::TestWithParam<Case> {};

// The order of steps shows in the results: characters other than ASCII letters, digits and ". - _
// :" are dropped, the rest is cut to 40, and then digit runs are masked. Swapping steps would
// change which digits survive.
TEST_P(Identifiers, BecomeSafeTokens) {
    EXPECT_EQ(tavo::log_scrub(GetParam().input), GetParam().expected) << GetParam().input;
}

// "Chart No. 12345678 (main)" first becomes "ChartNo.12345678main"; the digits follow a dot, not a
// letter, so they are masked and "ChartNo.#main" is left. In "Field1234567" they follow a letter
// and stay. When nothing survives the result is "-", so the token is never empty. Accented letters
// are dropped, not replaced by plain ones: "Ñandú" leaves "and".
INSTANTIATE_TEST_SUITE_P(
    Table, Identifiers,
    ::testing::Values(
        Case{"chart_label", "Chart No. 12345678 (main)", "ChartNo.#main"},
        Case{"empty", "", "-"},
        Case{"symbols_only", "()[] !! ?", "-"},
        Case{"non_ascii_only", "Zoë", "Zo"},
        Case{"accented_name_dropped", "Ñandú", "and"},
        Case{"kept_punctuation", "a-b.c:d_e", "a-b.c:d_e"},
        Case{"automation_id_with_number", "AutomationId.987654", "AutomationId.#"},
        Case{"number_after_underscore", "edit_1234567", "edit_#"},
        Case{"number_inside_word_stays", "Field1234567", "Field1234567"},
        Case{"spaces_join_words", "Patient Name", "PatientName"},
        Case{"sixty_letters_cut_to_forty", std::string(60, 'W'), std::string(40, 'W')},
        // The cut comes before the digit rule: the run that is left follows a letter and stays.
        Case{"cut_before_digits", std::string(38, 'a') + " 12345678", std::string(38, 'a') + "12"},
        // Spaces are dropped before the digit rule, so a phone number joins the word before it.
        Case{"phone_after_word", "tel 613 555 0199", "tel6135550199"},
        Case{"phone_alone", "613 555 0199", "#"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
