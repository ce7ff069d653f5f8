// Schemas check without compiled fast paths. zod decides once, when a schema is
// made, whether it may compile code with `new Function`; the engine is made by
// the desktop's script evaluation, which a page policy does not bind, while the
// checks run later in the page, where a policy without 'unsafe-eval' refuses
// it. Imported before any schema exists.
import { z } from "zod";

z.config({ jitless: true });
