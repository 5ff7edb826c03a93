// The import chunk, loaded once per page for the Writer's import and the Converter alike.
import { loadOnce } from "../page/load-once";

export const loadImportChunk = loadOnce(() => import("../import/import"));
