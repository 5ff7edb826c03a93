// A deck with the shapes other programs write (a title and text with line breaks, a table
// whose cells hold several paragraphs, a slide with only a table, a chart), made in the
// test by PptxGenJS so that LibreOffice can read the same file.
import PptxGenJS from "pptxgenjs";

export async function shapesDeck(): Promise<Uint8Array> {
  const deck = new PptxGenJS();
  const first = deck.addSlide();
  first.addText("Review notes", { x: 0.5, y: 0.3, w: 9, h: 0.8, fontSize: 28, placeholder: "title" });
  first.addText([{ text: "Comment 1:" }, { text: "Main point", options: { softBreakBefore: true } }], { x: 0.5, y: 1.3, w: 9, h: 1 });
  first.addTable([[{ text: "Comment 2:\nSub comment" }, { text: "k" }], [{ text: "a" }, { text: "b" }]], { x: 0.5, y: 2.5, w: 9 });
  const second = deck.addSlide();
  second.addTable([[{ text: "Key" }, { text: "Value" }], [{ text: "rate" }, { text: "4" }]], { x: 0.5, y: 1, w: 9 });
  const third = deck.addSlide();
  third.addChart(
    deck.ChartType.bar,
    [
      { name: "North", labels: ["Spring", "Autumn"], values: [3, 5] },
      { name: "South", labels: ["Spring", "Autumn"], values: [4, 2] },
    ],
    { x: 0.5, y: 0.5, w: 8, h: 5, showTitle: true, title: "Quarterly sales", showLegend: true },
  );
  return new Uint8Array((await deck.write({ outputType: "arraybuffer" })) as ArrayBuffer);
}
