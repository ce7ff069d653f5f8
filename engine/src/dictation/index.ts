// The dictation's pure pieces, for node tests, benchmarks and the stand-in:
// sample conversion, the chunk store, the level and the segment merge.
// Bundled alone as dist/dictation.mjs.
export { floatToPcm16, toPcm16 } from "../audio/pcm";
export { CHUNK_BYTES, PcmAccumulator } from "./pcm-accumulator";
export { LEVEL_INTERVAL_MS, LevelStep } from "./level";
export { levelOfRms, rmsOf } from "../audio/level-meter";
export { finalSegments, joinTranscript, mergeSegments } from "./segments";
// The dictated report, with the service client given to it.
export { DictationReport, PLAIN_CLEANUP } from "../reports/dictation-report";
export type { DictationOutcome, ReportClient, ReportOptions, ReportState } from "../reports/dictation-report";
export { PLAIN_DICTATION, templateKind, templatesByKind, templatesForKind, templatesOfKind } from "./kinds";
