// Shared text helpers of the page engine: dictation formatting and template
// choice from speech. Bundled alone as dist/text.mjs.
export { foldText, formattingLanguage } from "./fold";
export type { FormattingLanguage } from "./fold";
export { applySpokenPunctuation, lowerIfCommon } from "./punctuation";
export { isDictionaryWord, englishWords } from "./dictionary";
export { ENGLISH_WORDS_CODED } from "./english-words";
export { writeSpokenNumbers, parseCjkNumeral } from "./numbers";
export { clinicalNumerals } from "./clinical-numerals";
export { applySpokenCorrections } from "./corrections";
export {
  applyStyle, formatDictation, formatVerbatim, removeFillers, numberChanges, cleanupSummary,
  isDictationStyle, toDictationStyle, emptyCleanup,
} from "./formatter";
export type { DictationStyle, DictationInput, StyledText, Cleanup, NumberChange } from "./formatter";
export { dictationLanguageFor, noteLanguageFor, languageFromRecord, needsTranslation, DICTATION_LANGUAGES } from "./language";
export type { DictationLanguage, LanguageRecord } from "./language";
export {
  pickTemplateFromSpeech, soundsAlike, keyFit, removeCommand,
} from "../templates/speech-pick";
export type { TemplatePick } from "../templates/speech-pick";
export { matchTemplateBySpeech, templateTerms, templateTermWeights } from "../templates/study-match";
export type { StudyMatch } from "../templates/study-match";
export type { TemplateLike } from "../templates/template";
export { parseDictationMarker } from "../dictation/marker";
export type { DictationMarker, TemplateSource } from "../dictation/marker";
export { countVerifyMarks, removeVerifyMarks, removeNoteVerifyMarks } from "../emr/verify-marks";
export { KEEP_VERIFY_MARKS, neutralGuard, checkReportGuard } from "../reports/guard";
export type { ReportGuard } from "../reports/guard";
export { matchVoiceMacro } from "../reports/voice-macros";
export { lineChangeSummary, wordDiff, diffTokens, WORD_DIFF_MAX_CELLS } from "../reports/word-diff";
export type { DiffPart } from "../reports/word-diff";
