// Times DOCX → Markdown on two documents written here: the largest that the import's XML
// limits admit (about 0.9 MiB of text in headings, emphasised paragraphs, lists and tables),
// and one of 1 MiB of text, which those limits refuse, and a zip bomb; refusals are timed too.
import { startHarness } from "../../frontend/tests/browser/harness";
import { zipBytes } from "../../frontend/tests/tools/zip-bytes";
import { median } from "../export/bench-document";

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const MAX_XML = 1_000_000;
const MAX_NODES = 29_000;

const words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split(" ");
function sentence(n: number, length: number): string {
  let text = "";
  for (let k = n; text.length < length; k++) text += `${words[k % words.length]} `;
  return text.trim();
}

const run = (text: string, props = "") => `<w:r>${props ? `<w:rPr>${props}</w:rPr>` : ""}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const para = (content: string, props = "") => `<w:p>${props ? `<w:pPr>${props}</w:pPr>` : ""}${content}</w:p>`;

/** A section, its node count (elements and text nodes) and the length of its text. */
function section(n: number, paragraphLength: number): [string, number, number] {
  const texts = [`Section ${n}`, sentence(n, paragraphLength), "strong words", ` ${sentence(n + 3, 80)}`, `item ${n}.1`, `item ${n}.2`, "a", "b", String(n), String(2 * n)];
  const heading = para(run(texts[0]!), `<w:pStyle w:val="Heading2"/>`);
  const body = para(run(texts[1]!) + run(texts[2]!, "<w:b/>") + run(texts[3]!));
  const item = (k: number) => para(run(`item ${n}.${k}`), `<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>`);
  const cell = (text: string) => `<w:tc>${para(run(text))}</w:tc>`;
  const table = `<w:tbl><w:tr>${cell("a")}${cell("b")}</w:tr><w:tr>${cell(String(n))}${cell(String(2 * n))}</w:tr></w:tbl>`;
  return [heading + body + item(1) + item(2) + table, 7 + 14 + 18 + 23, texts.join("").length];
}

function docx(body: string): Uint8Array {
  const document = `<w:document xmlns:w="${W}"><w:body>${body}</w:body></w:document>`;
  const numbering = `<w:numbering xmlns:w="${W}"><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>`;
  const types = `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`;
  return zipBytes([
    { name: "[Content_Types].xml", data: types },
    { name: "word/document.xml", data: document },
    { name: "word/numbering.xml", data: numbering },
  ]);
}

function largestAdmitted(): { bytes: Uint8Array; text: number } {
  let body = "";
  let nodes = 8;
  let text = 0;
  for (let n = 1; ; n++) {
    const [xml, count, length] = section(n, 2_200);
    if (body.length + xml.length > MAX_XML || nodes + count > MAX_NODES) break;
    body += xml;
    nodes += count;
    text += length;
  }
  return { bytes: docx(body), text };
}

function oneMiBOfText(): Uint8Array {
  const paragraphs: string[] = [];
  for (let n = 0, length = 0; length < 1_048_576; n++) {
    const text = sentence(n, 2_000);
    paragraphs.push(para(run(text)));
    length += text.length;
  }
  return docx(paragraphs.join(""));
}

/** A main document that declares 1,000 bytes and expands to 64 MiB. */
function zipBomb(): Uint8Array {
  return zipBytes([
    { name: "[Content_Types].xml", data: "<Types/>" },
    { name: "word/document.xml", data: new Uint8Array(64 * 1_048_576), declaredSize: 1_000 },
  ]);
}

export async function main(args: string[]): Promise<void> {
  const runs = Number(args[0] ?? 5);
  const harness = await startHarness();
  try {
    const page = await harness.open();
    const time = (bytes: Uint8Array) =>
      page.evaluate(
        async ({ bytes, runs }) => {
          const { importSource } = await load("/src/import/import.ts");
          const source = { name: "bench.docx", kind: "docx", text: null, bytes, error: null };
          const times: number[] = [];
          let outcome = "";
          for (let i = 0; i < runs + 1; i++) {
            const start = performance.now();
            try {
              outcome = `${(await importSource(source)).length} characters of Markdown`;
            } catch (failure) {
              outcome = `refused: ${(failure as Error).message}`;
            }
            times.push(performance.now() - start);
          }
          // The first run warms the development server's module cache.
          return { times: times.slice(1), outcome };
        },
        { bytes: [...bytes], runs },
      );
    const admitted = largestAdmitted();
    const big = oneMiBOfText();
    for (const [label, bytes] of [
      [`docx → md, ${(admitted.text / 1024).toFixed(0)} KiB of text (the largest inside the XML limits)`, admitted.bytes],
      ["docx → md, 1 MiB of text", big],
      ["zip bomb (64 MiB of XML declared as 1,000 bytes)", zipBomb()],
    ] as const) {
      const { times, outcome } = await time(bytes);
      console.log(
        `${label}, ${(bytes.length / 1024).toFixed(0)} KiB file, ${runs} runs: median ${median(times).toFixed(0)} ms, ` +
          `best ${Math.min(...times).toFixed(0)} ms; ${outcome}`,
      );
    }
  } finally {
    await harness.close();
  }
}
