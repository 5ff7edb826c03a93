// One DOCX file's bytes in, its kept parts as text out; started fresh for every import.
import { docxPartsReply } from "./docx-parts";

self.addEventListener("message", (event: MessageEvent<unknown>) => {
  self.postMessage(docxPartsReply(event.data));
});
