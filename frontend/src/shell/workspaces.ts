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

interface WorkspaceElements {
  name: WorkspaceName;
  button: HTMLElement | null;
  section: HTMLElement | null;
  title: HTMLElement | null;
}

let switchCounter = 0;

function showWorkspace(workspaces: readonly WorkspaceElements[], tools: HTMLElement | null, name: WorkspaceName): void {
  for (const workspace of workspaces) {
    const shown = workspace.name === name;
    if (workspace.section) workspace.section.hidden = !shown;
    workspace.button?.setAttribute("aria-pressed", String(shown));
  }
  if (tools) tools.hidden = name !== "writer";
  document.body.dataset.workspace = name;
  if (name !== "writer" && isFocusMode()) setFocusMode(false);
}

export function setupWorkspaces(
  loader: (name: WorkspaceName) => Promise<unknown>,
  onError: (failure: unknown) => void,
): void {
  // Taken once, now: the preview later gives its headings ids, and a heading such as
  // "Converter workspace" would otherwise stand in for the section of that name.
  const workspaces: WorkspaceElements[] = WORKSPACES.map((workspace) => ({
    name: workspace.name,
    button: document.getElementById(workspace.button),
    section: document.getElementById(workspace.section),
    title: workspace.title ? document.getElementById(workspace.title) : null,
  }));
  const tools = document.getElementById("writer-tools");
  const writerButton = document.getElementById("workspace-writer");
  const show = (name: WorkspaceName) => showWorkspace(workspaces, tools, name);

  for (const workspace of workspaces) {
    const button = workspace.button;
    button?.addEventListener("click", async () => {
      const ticket = ++switchCounter;
      button.setAttribute("aria-busy", "true");
      try {
        await loader(workspace.name);
        if (ticket !== switchCounter) return;
        show(workspace.name);
        workspace.title?.focus();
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
    show("writer");
    writerButton?.focus();
  });
  show("writer");
}
