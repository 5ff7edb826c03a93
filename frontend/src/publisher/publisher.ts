// The Publisher workspace's chunk, loaded the first time the Publisher is opened.

export interface WriterSnapshot {
  title: string;
  markdown: string;
}

export async function setupPublisher(_isDesktop: boolean, _getWriterSnapshot: () => WriterSnapshot): Promise<void> {}
