// The engine's parts that answer the hooks. Send to EMR, EMR Assist and
// dictation register theirs here; a part not yet in the engine is null, and
// its hook answers every request with a failure.
import { assistPart } from "./assist";
import { emrPart } from "./emr";
import { dictationPart } from "./dictation/ptt-part";
import type { EngineParts } from "./frame/start";
import { visitRecorderFor } from "./visit";

export const engineParts: EngineParts = {
  emr: emrPart,
  assist: assistPart,
  ptt: (setup) => dictationPart(setup, { visit: visitRecorderFor(setup) }),
};
