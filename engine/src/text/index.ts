// Shared text helpers of the page engine: dictation formatting and template
// choice from speech. Bundled alone as dist/text.mjs.
export { foldText, formattingLanguage } from "./fold";
