// Page engine entry: evaluated by the desktop in the main window each time a
// page of the web application has loaded there.
import "./frame/zod-jitless";
import { buildHosts } from "./frame/build-values";
import type { EnginePage } from "./frame/page";
import { startEngineQuietly } from "./frame/start";
import { engineParts } from "./parts";

startEngineQuietly(window as unknown as EnginePage, buildHosts, engineParts);
