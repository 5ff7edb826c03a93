import { describe, expect, test } from "vitest";
import { isMacPlatform, isModShortcut, shortcutTarget, type ShortcutContext, type ShortcutKey } from "../../../src/shell/shortcuts";

function key(init: Partial<ShortcutKey>): ShortcutKey {
  return { key: "", code: "", metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, isComposing: false, keyCode: 0, ...init };
}

const linux: ShortcutContext = { mac: false, writerShown: true, dialogOpen: false, editorComposing: false, focusMode: false };
const ctrl = (letter: string, extra: Partial<ShortcutKey> = {}) => key({ key: letter, code: `Key${letter.toUpperCase()}`, ctrlKey: true, ...extra });

describe("isModShortcut", () => {
  test.each<[string, Partial<ShortcutKey>, boolean, boolean]>([
    ["Control elsewhere", { ctrlKey: true }, false, true],
    ["Meta is not the modifier elsewhere", { metaKey: true }, false, false],
    ["Meta on a Mac", { metaKey: true }, true, true],
    ["Control is not the modifier on a Mac", { ctrlKey: true }, true, false],
    ["Alt spoils it", { ctrlKey: true, altKey: true }, false, false],
    ["Alt spoils it on a Mac", { metaKey: true, altKey: true }, true, false],
    ["Shift does not", { ctrlKey: true, shiftKey: true }, false, true],
  ])("%s", (_case, init, mac, expected) => {
    expect(isModShortcut(key(init), mac)).toBe(expected);
  });
});

describe("shortcut table", () => {
  test.each<[string, ShortcutKey, ShortcutContext, string | undefined]>([
    ["Ctrl+S saves", ctrl("s"), linux, "save"],
    ["Ctrl+Shift+S saves as", ctrl("S", { shiftKey: true }), linux, "save-as"],
    ["Ctrl+O opens", ctrl("o"), linux, "open"],
    ["Ctrl+N makes a new document", ctrl("N"), linux, "new"],
    ["Ctrl+F finds", ctrl("f"), linux, "find"],
    ["another letter does nothing", ctrl("b"), linux, undefined],
    ["a letter without the modifier does nothing", key({ key: "s", code: "KeyS" }), linux, undefined],
    ["Ctrl+Alt+S does nothing", ctrl("s", { altKey: true }), linux, undefined],
    ["Cmd+S saves on a Mac", key({ key: "s", code: "KeyS", metaKey: true }), { ...linux, mac: true }, "save"],
    ["Ctrl+S does nothing on a Mac", ctrl("s"), { ...linux, mac: true }, undefined],
    ["a layout without Latin letters uses the physical key", ctrl("ы", { code: "KeyS" }), linux, "save"],
    ["nothing while the Converter is shown", ctrl("s"), { ...linux, writerShown: false }, undefined],
    ["nothing while a dialog is open", ctrl("s"), { ...linux, dialogOpen: true }, undefined],
    ["nothing while the event composes", ctrl("s", { isComposing: true }), linux, undefined],
    ["nothing while the editor composes", ctrl("s"), { ...linux, editorComposing: true }, undefined],
    ["nothing for key code 229", ctrl("s", { keyCode: 229 }), linux, undefined],
    ["Escape in focus mode leaves it", key({ key: "Escape" }), { ...linux, focusMode: true }, "focus"],
    ["Escape outside focus mode does nothing", key({ key: "Escape" }), linux, undefined],
    ["Escape while composing does nothing", key({ key: "Escape", keyCode: 229 }), { ...linux, focusMode: true }, undefined],
  ])("%s", (_case, event, context, target) => {
    expect(shortcutTarget(event, context)).toBe(target);
  });

  test.each([
    ["MacIntel", true],
    ["macOS", true],
    ["Linux x86_64", false],
    ["", false],
  ])("platform %j is a Mac: %s", (platform, mac) => {
    expect(isMacPlatform(platform)).toBe(mac);
  });
});
