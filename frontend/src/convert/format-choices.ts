// The output formats of a batch: the main choice and, under "Add more output formats", one
// check box per format of that choice; the main choice's own box is hidden.
import type { OutputFormat } from "../shared/export-records";

export interface FormatChoices {
  /** The main choice, then the ticked formats in option order, each once. */
  chosen(): OutputFormat[];
  /** The main choice's label, as the select shows it. */
  mainLabel(): string;
  setDisabled(disabled: boolean): void;
}

export function setupFormatChoices(select: HTMLSelectElement, group: HTMLElement, onChange: () => void): FormatChoices {
  const boxes = [...select.options].map((option) => {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.value = option.value;
    label.append(box, ` ${option.text}`);
    box.addEventListener("change", onChange);
    return { label, box };
  });
  group.replaceChildren(...boxes.map(({ label }) => label));

  let disabled = false;
  function showBoxes(): void {
    for (const { label, box } of boxes) {
      const main = box.value === select.value;
      // A box ticked before its format became the main choice is dropped, not kept hidden.
      if (main) box.checked = false;
      label.hidden = main;
      box.hidden = main;
      box.disabled = main || disabled;
    }
  }
  select.addEventListener("change", () => {
    showBoxes();
    onChange();
  });
  showBoxes();

  return {
    chosen() {
      const ticked = boxes.filter(({ box }) => box.checked && box.value !== select.value).map(({ box }) => box.value);
      return [select.value, ...ticked] as OutputFormat[];
    },
    mainLabel: () => select.selectedOptions[0]?.text ?? "",
    setDisabled(value) {
      disabled = value;
      select.disabled = value;
      showBoxes();
    },
  };
}
