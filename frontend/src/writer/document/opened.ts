// The native side's record of the Writer document, and where the page shows its name.
import { showMiddleName } from "../../shared/middle-name";

export interface Opened {
  name: string;
  text: string;
  dirty: boolean;
  document_id: string | null;
}

export function showDocumentName(name: string): void {
  for (const id of ["filename", "file"]) {
    const element = document.getElementById(id);
    if (element) showMiddleName(element, name);
  }
}
