import { describe, expect, test } from "vitest";
import { fixturePage } from "../../fixture-runner";

const { page, inPage } = fixturePage<typeof import("./table-fixture")>("/tests/browser/writer/tables/table-fixture.ts");

describe("table editor", () => {
  test("a ragged table is read, edited and written back in one change, caret after it", async () => {
    const result = await inPage((f) => {
      f.setText(
        "Intro\n\n| A | B | C |\n| :--- | :----: | ---: |\n| 1 | 2 |\n| w | x^ | y | z |\n| `a|b` | c\\|d | e |\n\nAfter\n",
      );
      f.openEditor();
      const title = document.getElementById("table-editor-title")!.textContent;
      const opened = f.grid();
      const aligns = [...f.dialog().querySelectorAll("select")].map((s) => s.value);
      f.type(2, 1, "one | two");
      f.type(2, 3, "line\nbreak");
      f.press("Apply table");
      const text = f.text();
      return { title, opened, aligns, open: f.dialog().open, text, caretAt: text.slice(f.caret()), errors: f.errors };
    });
    expect(result.title).toBe("Edit Markdown table");
    expect(result.opened).toEqual([
      ["A", "B", "C", ""],
      ["1", "2", "", ""],
      ["w", "x", "y", "z"],
      ["`a|b`", "c|d", "e", ""],
    ]);
    // ":---" reads as Left; ":----:" is none of the three and shows no option.
    expect(result.aligns).toEqual(["---", "", "---:", "---"]);
    expect(result.text).toBe(
      "Intro\n\n| A | B | C |  |\n| --- | :----: | ---: | --- |\n| one \\| two | 2 | line<br>break |  |\n" +
        "| w | x | y | z |\n| `a\\|b` | c\\|d | e |  |\n\nAfter\n",
    );
    expect(result.caretAt).toBe("\n\nAfter\n");
    expect(result.open).toBe(false);
    expect(result.errors).toEqual([]);
  });

  test("without a table under the caret a new one is inserted at the selection; fenced tables do not count", async () => {
    const result = await inPage((f) => {
      f.setText("```\n| a | b |\n|---|---|\n| 1^ | 2 |\n```\n");
      f.openEditor();
      const title = document.getElementById("table-editor-title")!.textContent;
      const opened = f.grid();
      f.type(2, 2, "x");
      const select = f.dialog().querySelector("select")!;
      select.value = ":---:";
      select.dispatchEvent(new Event("change"));
      f.press("Apply table");
      return { title, opened, text: f.text(), caret: f.caret() };
    });
    expect(result.title).toBe("Insert Markdown table");
    expect(result.opened).toEqual([["Column 1", "Column 2"], ["", ""]]);
    const inserted = "\n\n| Column 1 | Column 2 |\n| :---: | --- |\n|  | x |\n\n";
    expect(result.text).toBe("```\n| a | b |\n|---|---|\n| 1" + inserted + " | 2 |\n```\n");
    expect(result.caret).toBe("```\n| a | b |\n|---|---|\n| 1".length + inserted.length);
  });

  test("rows and columns are added after the selected cell and removed at it, within the limits", async () => {
    const result = await inPage((f) => {
      f.setText("^");
      f.openEditor();
      const steps: Record<string, unknown> = {};
      steps.atStart = { removeRow: f.buttonDisabled("Remove row"), removeColumn: f.buttonDisabled("Remove column") };
      f.press("Remove row");
      steps.headerError = [...f.errors];
      const inDialog = () => f.dialog().querySelector<HTMLElement>("[role=alert]");
      steps.inDialog = { text: inDialog()?.textContent, shown: inDialog()?.hidden === false };
      f.field(1, 1).focus();
      f.press("Add column");
      steps.afterAddColumn = f.grid();
      steps.inDialogAfter = inDialog()?.hidden;
      steps.focused = document.activeElement?.getAttribute("aria-label");
      f.field(2, 1).focus();
      f.press("Add row");
      f.type(3, 1, "new");
      steps.afterAddRow = f.grid();
      f.field(2, 2).focus();
      f.press("Remove row");
      f.press("Remove column");
      steps.afterRemove = f.grid();
      for (let i = 0; i < 14; i++) f.press("Add column");
      steps.sixteen = { columns: f.grid()[0]!.length, addColumn: f.buttonDisabled("Add column") };
      f.press("Cancel");
      return { steps, text: f.text() };
    });
    expect(result.steps).toEqual({
      atStart: { removeRow: false, removeColumn: false },
      headerError: ["The header row is required. Select a body row."],
      inDialog: { text: "The header row is required. Select a body row.", shown: true },
      inDialogAfter: true,
      afterAddColumn: [["Column 1", "", "Column 2"], ["", "", ""]],
      focused: "Row 1, column 2",
      afterAddRow: [["Column 1", "", "Column 2"], ["", "", ""], ["new", "", ""]],
      afterRemove: [["Column 1", "Column 2"], ["new", ""]],
      sixteen: { columns: 16, addColumn: true },
    });
    expect(result.text).toBe("");
  });

  test("refusals leave the draft unchanged", async () => {
    const result = await inPage((f) => {
      const header = (n: number) => `| ${Array.from({ length: n }, (_, i) => `h${i}`).join(" | ")} |`;
      const delimiter = (n: number) => `|${"---|".repeat(n)}`;
      const body = (rows: number) => Array.from({ length: rows }, (_, i) => `| ${i} |`).join("\n");
      const cases: Record<string, string> = {
        indented: "Text\n\n | a | b |\n |---|---|\n | 1^ | 2 |\n",
        quoted: "Text\n\n> | a | b |\n> |---|---|\n> | 1^ | 2 |\n",
        quotedTwice: "> > | a | b |\n> >|---|---|\n> > | 1^ | 2 |\n",
        seventeenColumns: `${header(17)}\n${delimiter(17)}\n| 1^ |\n`,
        hundredOneRows: `| h^ |\n|---|\n${body(100)}\n`,
      };
      const out: Record<string, unknown> = {};
      for (const [name, text] of Object.entries(cases)) {
        f.setText(text);
        f.openEditor();
        out[name] = { errors: [...f.errors], open: f.dialog().open, same: f.text() === text.replace("^", "") };
      }
      // A hundred rows are editable; Add row is then disabled.
      f.setText(`| h^ |\n|---|\n${body(99)}\n`);
      f.openEditor();
      out.hundredRows = { open: f.dialog().open, addRow: f.buttonDisabled("Add row") };
      f.press("Cancel");
      // A read-only (frozen) editor opens nothing.
      f.setText("^");
      f.editor.freeze(true);
      f.openEditor();
      out.frozen = f.dialog().open;
      f.editor.freeze(false);
      return out;
    });
    const tooLarge = "Visual editing supports up to 100 rows and 16 columns. Edit larger tables in Source.";
    const nested = "Use Source to edit indented or nested tables. The draft is unchanged.";
    expect(result).toEqual({
      indented: { errors: [nested], open: false, same: true },
      quoted: { errors: [nested], open: false, same: true },
      quotedTwice: { errors: [nested], open: false, same: true },
      seventeenColumns: { errors: [tooLarge], open: false, same: true },
      hundredOneRows: { errors: [tooLarge], open: false, same: true },
      hundredRows: { open: true, addRow: true },
      frozen: false,
    });
  });

  test("a draft changed while the dialog was open is not overwritten", async () => {
    const result = await inPage((f) => {
      f.setText("| a | b |\n|---|---|\n| 1^ | 2 |\n");
      f.openEditor();
      f.type(2, 1, "edited");
      f.editor.view.dispatch({ changes: { from: 0, insert: "Changed meanwhile\n\n" } });
      f.press("Apply table");
      return { errors: f.errors, open: f.dialog().open, text: f.text() };
    });
    expect(result).toEqual({
      errors: ["The draft changed. Reopen the table editor."],
      open: false,
      text: "Changed meanwhile\n\n| a | b |\n|---|---|\n| 1 | 2 |\n",
    });
  });

  test("cell text reaches the grid as text; Tab moves through the fields and Escape cancels", async () => {
    const shown = await inPage((f) => {
      f.setText('| <img src=x onerror="window.hit=1"> | b |\n|---|---|\n| 1^ | 2 |\n');
      f.editor.view.focus();
      f.openEditor();
      return { images: f.dialog().querySelectorAll("img").length, header: f.field(1, 1).value };
    });
    const order: (string | null)[] = [];
    for (let i = 0; i < 3; i++) {
      order.push(await page().evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null));
      await page().keyboard.press("Tab");
    }
    await page().keyboard.press("Shift+Tab");
    order.push(await page().evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null));
    await page().keyboard.type("typed");
    await page().keyboard.press("Escape");
    const after = await inPage((f) => ({
      hit: (window as any).hit ?? null,
      open: f.dialog().open,
      text: f.text(),
      focusInEditor: f.editor.view.hasFocus,
    }));
    expect(order).toEqual(["Row 1, column 1", "Column 1 alignment", "Row 1, column 2", "Row 1, column 2"]);
    expect(shown).toEqual({ images: 0, header: '<img src=x onerror="window.hit=1">' });
    expect(after).toEqual({
      hit: null,
      open: false,
      text: '| <img src=x onerror="window.hit=1"> | b |\n|---|---|\n| 1 | 2 |\n',
      focusInEditor: true,
    });
  });
});
