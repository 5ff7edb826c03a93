// Times one recognition per page in the page (one recognition worker for all pages, as an
// import runs it; the first page also loads the engine and models) and native Tesseract on
// the same pictures with the same models (each run loads its models, as a command does).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startHarness } from "../../frontend/tests/browser/harness";
import { nativeTesseract, rasterisePage, typesetPdfs } from "../../frontend/tests/tools/rendered-pages";
import { CHINESE_PAGE, ENGLISH_PAGE } from "../../frontend/tests/tools/ocr-sample-texts";
import { median } from "../export/bench-document";

interface Sample {
  name: string;
  language: string;
  path: string;
}

function nativeMs(sample: Sample, runs: number, env?: NodeJS.ProcessEnv): number {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    nativeTesseract(sample.path, sample.language, env);
    times.push(performance.now() - start);
  }
  return median(times);
}

export async function main(argv: string[]): Promise<void> {
  const runs = Number(argv[0] ?? 3) || 3;
  const folder = mkdtempSync(join(tmpdir(), "quorvalex-bench-ocr-"));
  const harness = await startHarness();
  try {
    const [english, chinese] = await typesetPdfs([ENGLISH_PAGE, CHINESE_PAGE], folder);
    const samples: Sample[] = [150, 300].flatMap((dpi) => [
      { name: `English ${dpi} dpi`, language: "eng", path: rasterisePage(english!, dpi) },
      { name: `Chinese ${dpi} dpi`, language: "eng+chi_sim", path: rasterisePage(chinese!, dpi) },
    ]);
    const threads = execFileSync("nproc").toString().trim();
    console.log(`text recognition, one A4 page per picture, median of ${runs} runs, ${threads} cores`);
    for (const language of ["eng", "eng+chi_sim"]) {
      const page = await harness.open();
      const mine = samples.filter((sample) => sample.language === language);
      const timing = await page.evaluate(
        async ({ pictures, language, runs }) => {
          const { openTextRecognition } = await load("/src/import/ocr/text-recognition.ts");
          const recognition = openTextRecognition({ language });
          const start = performance.now();
          await recognition.recognize(Uint8Array.from(pictures[0]!));
          const first = performance.now() - start;
          const perPicture = [];
          for (const picture of pictures) {
            const times = [];
            for (let i = 0; i < runs; i++) {
              const begin = performance.now();
              await recognition.recognize(Uint8Array.from(picture));
              times.push(performance.now() - begin);
            }
            perPicture.push(times);
          }
          recognition.close();
          return { first, perPicture };
        },
        { pictures: mine.map((sample) => [...readFileSync(sample.path)]), language, runs },
      );
      console.log(`${language}: first page with engine and model loading ${timing.first.toFixed(0)} ms`);
      mine.forEach((sample, index) => {
        const ours = median(timing.perPicture[index]!);
        // The page's engine runs on one thread; native Tesseract runs on one, then on its own pool.
        const single = nativeMs(sample, runs);
        const native = nativeMs(sample, runs, process.env);
        console.log(
          `  ${sample.name}: page ${ours.toFixed(0)} ms; native ${native.toFixed(0)} ms (ratio ${(ours / native).toFixed(2)}),` +
            ` on one thread ${single.toFixed(0)} ms (ratio ${(ours / single).toFixed(2)})`,
        );
      });
    }
  } finally {
    await harness.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
