// The export-task chunk, loaded once per page for the Writer's Export dialog and the Converter alike.
import { loadOnce } from "../page/load-once";

export const loadExportTask = loadOnce(() => import("../export/export-task"));
