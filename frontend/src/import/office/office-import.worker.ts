// One XLSX or PPTX file's bytes in, its kept parts as text out; started fresh for every import.
import { officePartsReply } from "./office-parts";

self.addEventListener("message", (event: MessageEvent<unknown>) => {
  self.postMessage(officePartsReply(event.data));
});
