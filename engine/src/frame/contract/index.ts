// The service's API contract as far as the engine calls it, grouped by area.
// The engine uses it in one way only: a reply is checked against the output
// schema of its procedure before it is used. Request bodies go unchecked.
import * as dictation from "./dictation";
import * as assist from "./assist";
import * as emr from "./emr";

export const contract = {
  me: { get: dictation.getMe, updatePreferences: dictation.updatePreferences },
  templates: { list: dictation.listTemplates },
  settings: { options: dictation.settingsOptions },
  dictationReports: { fill: dictation.fillReport },
  dictationTranslations: { create: dictation.translate },
  dictatedReports: { create: dictation.createDictatedReport, update: dictation.updateDictatedReport },
  macros: { list: dictation.listMacros },
  selectionEdits: { create: dictation.editSelection },
  transcriptionRoutes: { reserve: dictation.reserveTranscriptionRoute },
  emr: { locate: emr.locateEmrFields, verify: emr.verifyEmrFields },
  emrAssist: {
    step: assist.step,
    patientCheck: assist.patientCheck,
    listFlows: assist.listFlows,
    getRecipe: assist.getRecipe,
    saveRecipe: assist.saveRecipe,
  },
};
