// The workspace switcher: Writer, Converter and Publisher share the window; the latest
// click wins, whatever order the workspaces finish loading in.
import { setFocusMode, isFocusMode } from "./find-focus";

export type WorkspaceName = "writer" | "converter" | "publisher";

interface Workspace {
  name: WorkspaceName;
  button: string;
  section: string;
  /** Where the focus goes once the workspace is shown from its button. */
  title?: string;
}

const WORKSPACES: readonly Workspace[] = [
  { name: "writer", button: "workspace-writer", section: "writer-workspace" },
  { name: "converter", button: "batch", section: "converter-workspace", title: "batch-title" },
  { name: "publisher", button: "workspace-publisher", section: "publisher-workspace", title: "publisher-title" },
];

let switchCounter = 0;

export function showWorkspace(name: WorkspaceName): void {
  for (const workspace of WORKSPACES) {
    const shown = workspace.name === name;
    const section = document.getElementById(workspace.section);
    if (section) section.hidden = !shown;
    document.getElementById(workspace.button)?.setAttribute("aria-pressed", String(shown));
  }
  const tools = document.getElementById("writer-tools");
  if (tools) tools.hidden = name !== "writer";
  document.body.dataset.workspace = name;
  if (name !== "writer" && isFocusMode()) setFocusMode(false);
}

export function setupWorkspaces(
  loader: (name: WorkspaceName) => Promise<unknown>,
  onError: (failure: unknown) => void,
): void {
  for (const workspace of WORKSPACES) {
    const button = document.getElementById(workspace.button);
    button?.addEventListener("click", async () => {
      const ticket = ++switchCounter;
      button.setAttribute("aria-busy", "true");
      try {
        await loader(workspace.name);
        if (ticket !== switchCounter) return;
        showWorkspace(workspace.name);
        if (workspace.title) document.getElementById(workspace.title)?.focus();
      } catch (failure) {
        onError(failure);
      } finally {
        button.setAttribute("aria-busy", "false");
      }
    });
  }
  // The Converter's own way back; it also drops a switch still loading.
  document.getElementById("batch-close")?.addEventListener("click", () => {
    switchCounter += 1;
    showWorkspace("writer");
    document.getElementById("workspace-writer")?.focus();
  });
  showWorkspace("writer");
}
