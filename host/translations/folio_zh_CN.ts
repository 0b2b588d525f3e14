<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KFolioEmptyHint</name>
    <message>
        <source>Open a PDF file or drop one here</source>
        <translation>打开一个 PDF 文件，或将文件拖放到此处</translation>
    </message>
    <message>
        <source>Open a PDF file (%1) or drop one here</source>
        <translation>打开一个 PDF 文件（%1），或将文件拖放到此处</translation>
    </message>
    <message>
        <source>Open a PDF file...</source>
        <translation>打开 PDF 文件…</translation>
    </message>
</context>
<context>
    <name>KFolioHost</name>
    <message>
        <source>cannot open %1: the file needs a password</source>
        <translation>无法打开 %1：该文件需要密码</translation>
    </message>
    <message>
        <source>cannot open %1: the password is wrong</source>
        <translation>无法打开 %1：密码错误</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>无法打开 %1</translation>
    </message>
    <message>
        <source>no module loaded</source>
        <translation>未加载模块</translation>
    </message>
    <message>
        <source>Page commands are not available: %1</source>
        <translation>页面命令不可用：%1</translation>
    </message>
</context>
<context>
    <name>KFolioMainWindow</name>
    <message>
        <source>Insert pages</source>
        <translation>插入页面</translation>
    </message>
    <message>
        <source>Delete pages</source>
        <translation>删除页面</translation>
    </message>
    <message>
        <source>Delete blank pages</source>
        <translation>删除空白页</translation>
    </message>
    <message>
        <source>Reverse page order</source>
        <translation>逆序页面</translation>
    </message>
    <message>
        <source>Merge pages</source>
        <translation>合并页面</translation>
    </message>
    <message>
        <source>Close this notice</source>
        <translation>关闭此通知</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>打开(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>另存为(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Usage log...</source>
        <translation>使用日志(&amp;U)…</translation>
    </message>
    <message>
        <source>&amp;Diagnostics log...</source>
        <translation>诊断日志(&amp;D)…</translation>
    </message>
    <message>
        <source>&amp;About folio</source>
        <translation>关于 folio(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>最近打开(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Page</source>
        <translation>页面(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>Page commands loaded from %1</source>
        <translation>已从 %1 加载页面命令</translation>
    </message>
    <message>
        <source>Page commands are not available: %1</source>
        <translation>页面命令不可用：%1</translation>
    </message>
    <message>
        <source>Cannot open %1 while a page command is running</source>
        <translation>页面命令运行期间无法打开 %1</translation>
    </message>
    <message>
        <source>Cannot open %1 while the document is being saved</source>
        <translation>正在保存文档，无法打开 %1</translation>
    </message>
    <message>
        <source>%1 was not opened: it needs a password</source>
        <translation>未打开 %1：该文件需要密码</translation>
    </message>
    <message>
        <source>cannot open %1: the file needs a password</source>
        <translation>无法打开 %1：该文件需要密码</translation>
    </message>
    <message>
        <source>cannot open %1: the password is wrong</source>
        <translation>无法打开 %1：密码错误</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>无法打开 %1</translation>
    </message>
    <message>
        <source>The password is wrong. One more try.</source>
        <translation>密码错误，还可再试一次。</translation>
    </message>
    <message>
        <source>The password is wrong. %1 more tries.</source>
        <translation>密码错误，还可再试 %1 次。</translation>
    </message>
    <message>
        <source>This file was damaged and has been repaired; check the pages before saving over it</source>
        <translation>此文件已损坏并已修复；覆盖保存前请检查各页面</translation>
    </message>
    <message>
        <source> (1 page recovered)</source>
        <translation>（已恢复 1 页）</translation>
    </message>
    <message>
        <source> (%1 pages recovered)</source>
        <translation>（已恢复 %1 页）</translation>
    </message>
    <message>
        <source>Opened %1</source>
        <translation>已打开 %1</translation>
    </message>
    <message>
        <source>Opened %1, repaired: %2</source>
        <translation>已打开 %1，已修复：%2</translation>
    </message>
    <message>
        <source>Not saved: %1 is read-only</source>
        <translation>未保存：%1 为只读</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>已保存 %1</translation>
    </message>
    <message>
        <source>The document is being saved; wait for the save to end</source>
        <translation>正在保存文档，请等待保存完成</translation>
    </message>
    <message>
        <source>Wait for the undo or redo to end</source>
        <translation>请等待撤销或重做完成</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>正在保存</translation>
    </message>
    <message>
        <source>Saving %1...</source>
        <translation>正在保存 %1…</translation>
    </message>
    <message>
        <source>%1 is not possible now</source>
        <translation>当前无法执行“%1”</translation>
    </message>
    <message>
        <source>folio</source>
        <translation>folio</translation>
    </message>
    <message>
        <source>%1 is read-only. Replace it anyway?</source>
        <translation>%1 为只读。仍要替换吗？</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>替换(&amp;R)</translation>
    </message>
    <message>
        <source>Save PDF as</source>
        <translation>PDF 另存为</translation>
    </message>
    <message>
        <source>PDF files (*.pdf);;All files (*)</source>
        <translation>PDF 文件 (*.pdf);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redoing...</source>
        <translation>正在重做…</translation>
    </message>
    <message>
        <source>Undoing...</source>
        <translation>正在撤销…</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t save</source>
        <translation>不保存(&amp;D)</translation>
    </message>
    <message>
        <source>The pages of %1 were changed. Save them first?</source>
        <translation>%1 的页面已更改。是否先保存？</translation>
    </message>
    <message>
        <source>Cannot close the document while a page command is running</source>
        <translation>页面命令运行期间无法关闭文档</translation>
    </message>
    <message>
        <source>Cannot close the document while it is being saved</source>
        <translation>正在保存文档，无法关闭</translation>
    </message>
    <message>
        <source>Save the changes to %1 before closing?</source>
        <translation>关闭前是否保存对 %1 的更改？</translation>
    </message>
    <message>
        <source>Cannot quit while a page command is running</source>
        <translation>页面命令运行期间无法退出</translation>
    </message>
    <message>
        <source>Cannot quit while the document is being saved</source>
        <translation>正在保存文档，无法退出</translation>
    </message>
    <message>
        <source>&amp;%1 %2</source>
        <translation>&amp;%1 %2</translation>
    </message>
    <message>
        <source>Cannot start a page command while another one is running</source>
        <translation>另一个页面命令正在运行，无法启动新的命令</translation>
    </message>
    <message>
        <source>Cannot start a page command while the document is being saved</source>
        <translation>正在保存文档，无法启动页面命令</translation>
    </message>
    <message>
        <source>The editor&apos;s content is saved; start the command again</source>
        <translation>编辑器内容已保存，请重新启动该命令</translation>
    </message>
    <message>
        <source>Open PDF</source>
        <translation>打开 PDF</translation>
    </message>
    <message>
        <source>Diagnostics log</source>
        <translation>诊断日志</translation>
    </message>
    <message>
        <source>Nothing has been recorded.</source>
        <translation>尚无任何记录。</translation>
    </message>
    <message>
        <source>About folio</source>
        <translation>关于 folio</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;folio&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;A small PDF page editor: the reference host of the folioshift page commands.&lt;/p&gt;&lt;p&gt;Page commands: %2&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;folio&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;一个小型 PDF 页面编辑器：folioshift 页面命令的参考宿主程序。&lt;/p&gt;&lt;p&gt;页面命令：%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>*%1 - folio</source>
        <translation>*%1 - folio</translation>
    </message>
    <message>
        <source>%1 - folio</source>
        <translation>%1 - folio</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>撤销 %1(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>重做 %1(&amp;R)</translation>
    </message>
    <message>
        <source>No document</source>
        <translation>无文档</translation>
    </message>
    <message>
        <source>1 page</source>
        <translation>1 页</translation>
    </message>
    <message>
        <source>%1 pages</source>
        <translation>%1 页</translation>
    </message>
    <message>
        <source>No pages selected</source>
        <translation>未选择页面</translation>
    </message>
    <message>
        <source>Selected: page %1</source>
        <translation>已选择：第 %1 页</translation>
    </message>
    <message>
        <source>Selected: %1 pages</source>
        <translation>已选择：%1 页</translation>
    </message>
    <message>
        <source>Selected: %1 pages (%2)</source>
        <translation>已选择：%1 页（%2）</translation>
    </message>
    <message>
        <source>%1 has no pages; insert or merge pages to fill it</source>
        <translation>%1 没有页面；请插入页面或合并文件来填充它</translation>
    </message>
    <message>
        <source>%1 has no pages</source>
        <translation>%1 没有页面</translation>
    </message>
    <message>
        <source>%1 does not allow changing its pages</source>
        <translation>%1 不允许更改其页面</translation>
    </message>
    <message>
        <source>Move pages up</source>
        <translation>上移页面</translation>
    </message>
    <message>
        <source>Move pages down</source>
        <translation>下移页面</translation>
    </message>
    <message>
        <source>Cut pages</source>
        <translation>剪切页面</translation>
    </message>
    <message>
        <source>Paste pages before the current page</source>
        <translation>将页面粘贴到当前页之前</translation>
    </message>
    <message>
        <source>Rotate pages clockwise</source>
        <translation>顺时针旋转页面</translation>
    </message>
    <message>
        <source>Rotate pages counter-clockwise</source>
        <translation>逆时针旋转页面</translation>
    </message>
    <message>
        <source>Duplicate pages</source>
        <translation>复制页面副本</translation>
    </message>
    <message>
        <source>Extract pages...</source>
        <translation>提取页面…</translation>
    </message>
    <message>
        <source>Wait for the pages to be arranged</source>
        <translation>请等待页面排列完成</translation>
    </message>
    <message>
        <source>%1 failed (error 0x%2)</source>
        <translation>%1失败（错误 0x%2）</translation>
    </message>
    <message>
        <source>Forget the cut pages</source>
        <translation>放弃已剪切的页面</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>新建窗口(&amp;N)</translation>
    </message>
    <message>
        <source>Cannot arrange pages while a page command is running</source>
        <translation>页面命令运行期间无法排列页面</translation>
    </message>
    <message>
        <source>Cannot arrange pages while the document is being saved</source>
        <translation>文档保存期间无法排列页面</translation>
    </message>
    <message>
        <source>No pages to move</source>
        <translation>没有要移动的页面</translation>
    </message>
    <message>
        <source>Move pages</source>
        <translation>移动页面</translation>
    </message>
    <message>
        <source>Moving pages...</source>
        <translation>正在移动页面…</translation>
    </message>
    <message>
        <source>Moving pages</source>
        <translation>移动页面</translation>
    </message>
    <message>
        <source>Rotate pages</source>
        <translation>旋转页面</translation>
    </message>
    <message>
        <source>Rotating pages...</source>
        <translation>正在旋转页面…</translation>
    </message>
    <message>
        <source>Rotating pages</source>
        <translation>旋转页面</translation>
    </message>
    <message>
        <source>Duplicating pages...</source>
        <translation>正在复制页面副本…</translation>
    </message>
    <message>
        <source>Duplicating pages</source>
        <translation>复制页面副本</translation>
    </message>
    <message>
        <source>Cannot extract pages into %1: it is the open document; choose another file</source>
        <translation>无法将页面提取到 %1：它是当前打开的文档；请选择其他文件</translation>
    </message>
    <message>
        <source>Extract pages</source>
        <translation>提取页面</translation>
    </message>
    <message>
        <source>Writing %1...</source>
        <translation>正在写入 %1…</translation>
    </message>
    <message>
        <source>Extracted 1 page to %1</source>
        <translation>已将 1 页提取到 %1</translation>
    </message>
    <message>
        <source>Extracted %1 pages to %2</source>
        <translation>已将 %1 页提取到 %2</translation>
    </message>
    <message>
        <source>%1 (extract).pdf</source>
        <translation>%1（提取）.pdf</translation>
    </message>
    <message>
        <source>Extract pages as</source>
        <translation>将页面提取为</translation>
    </message>
    <message>
        <source>The pages to copy are no longer there</source>
        <translation>要复制的页面已不存在</translation>
    </message>
    <message>
        <source>Cannot copy pages from %1 while it is busy</source>
        <translation>%1 正忙，无法从中复制页面</translation>
    </message>
    <message>
        <source>Copy pages</source>
        <translation>复制页面</translation>
    </message>
    <message>
        <source>Copying pages...</source>
        <translation>正在复制页面…</translation>
    </message>
    <message>
        <source>Copying pages</source>
        <translation>复制页面</translation>
    </message>
    <message>
        <source>Pages cut: select a page and paste to move them before it (Escape forgets them)</source>
        <translation>页面已剪切：选择一页并粘贴，即可将它们移到该页之前（按 Esc 放弃）</translation>
    </message>
    <message>
        <source>Open a PDF file</source>
        <translation>打开一个 PDF 文件</translation>
    </message>
    <message>
        <source>Open one of the files opened lately</source>
        <translation>打开最近打开过的文件之一</translation>
    </message>
    <message>
        <source>Write the changes into the file</source>
        <translation>将更改写入文件</translation>
    </message>
    <message>
        <source>Save the document as a new file</source>
        <translation>将文档另存为新文件</translation>
    </message>
    <message>
        <source>Close the document</source>
        <translation>关闭文档</translation>
    </message>
    <message>
        <source>Close the window and quit folio</source>
        <translation>关闭窗口并退出 folio</translation>
    </message>
    <message>
        <source>Take back the last change to the pages</source>
        <translation>撤消对页面的最后一次更改</translation>
    </message>
    <message>
        <source>Make the change taken back again</source>
        <translation>重新执行已撤消的更改</translation>
    </message>
    <message>
        <source>Show what the page commands were used for</source>
        <translation>显示页面命令的使用记录</translation>
    </message>
    <message>
        <source>Show what the diagnostics recorded</source>
        <translation>显示诊断记录的内容</translation>
    </message>
    <message>
        <source>Show folio&apos;s version and where its page commands come from</source>
        <translation>显示 folio 的版本及其页面命令的来源</translation>
    </message>
    <message>
        <source>Insert blank pages of a size you choose</source>
        <translation>插入指定尺寸的空白页</translation>
    </message>
    <message>
        <source>Delete the selected pages or pages by number</source>
        <translation>删除所选页面或按页码删除页面</translation>
    </message>
    <message>
        <source>Find the pages with nothing on them and delete them</source>
        <translation>查找没有内容的页面并将其删除</translation>
    </message>
    <message>
        <source>Put the pages in the opposite order</source>
        <translation>将页面按相反顺序排列</translation>
    </message>
    <message>
        <source>Add the pages of other PDF files to this one</source>
        <translation>将其他 PDF 文件的页面添加到此文件</translation>
    </message>
    <message>
        <source>Move the selected pages one place toward the start</source>
        <translation>将所选页面向前移动一个位置</translation>
    </message>
    <message>
        <source>Move the selected pages one place toward the end</source>
        <translation>将所选页面向后移动一个位置</translation>
    </message>
    <message>
        <source>Mark the selected pages to move them with Paste</source>
        <translation>标记所选页面，以便通过粘贴移动它们</translation>
    </message>
    <message>
        <source>Turn the selected pages a quarter turn clockwise</source>
        <translation>将所选页面顺时针旋转 90°</translation>
    </message>
    <message>
        <source>Turn the selected pages a quarter turn counter-clockwise</source>
        <translation>将所选页面逆时针旋转 90°</translation>
    </message>
    <message>
        <source>Save the selected pages as a new PDF file</source>
        <translation>将所选页面另存为新的 PDF 文件</translation>
    </message>
    <message>
        <source>Insert a copy of each selected page after it</source>
        <translation>在每个所选页面之后插入其副本</translation>
    </message>
    <message>
        <source>Open another window</source>
        <translation>打开另一个窗口</translation>
    </message>
    <message>
        <source>Show the pages larger</source>
        <translation>放大显示页面</translation>
    </message>
    <message>
        <source>Show the pages smaller</source>
        <translation>缩小显示页面</translation>
    </message>
    <message>
        <source>Zoom so that a page fills the width of the view</source>
        <translation>缩放页面以填满视图宽度</translation>
    </message>
    <message>
        <source>Zoom so that a whole page fits the view</source>
        <translation>缩放页面以完整显示在视图中</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <comment>a tool tip: what the command does (its keys)</comment>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>Move the cut pages before the current page</source>
        <translation>将剪切的页面移动到当前页面之前</translation>
    </message>
    <message>
        <source>Show the pages at their printed size</source>
        <translation>按实际尺寸显示页面</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>放大(&amp;I)</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>缩小(&amp;O)</translation>
    </message>
    <message>
        <source>Fit &amp;Page</source>
        <translation>适合页面(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>实际大小(&amp;A)</translation>
    </message>
    <message>
        <source>Fit &amp;Width</source>
        <translation>适合宽度(&amp;W)</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>第 %1 页，共 %2 页</translation>
    </message>
</context>
<context>
    <name>KLiteContentDlg</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>KMergeJob</name>
    <message>
        <source>Merge cancelled; the pages merged so far stay (Undo takes them out).</source>
        <translation>合并已取消；已合并的页面将保留（撤销可将其移除）。</translation>
    </message>
    <message>
        <source>The files could not be merged (error 0x%1).</source>
        <translation>无法合并文件（错误 0x%1）。</translation>
    </message>
</context>
<context>
    <name>KMergePanelDock</name>
    <message>
        <source>Merge pages</source>
        <translation>合并页面</translation>
    </message>
    <message>
        <source>Files to merge, in order</source>
        <translation>要合并的文件（按顺序）</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>添加…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Put the pages after page</source>
        <translation>将页面放在此页之后</translation>
    </message>
    <message>
        <source>none (in front)</source>
        <translation>无（置于最前）</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>合并</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>No document is open.</source>
        <translation>没有打开的文档。</translation>
    </message>
    <message>
        <source>A merge is running.</source>
        <translation>合并正在进行中。</translation>
    </message>
    <message>
        <source>The files are still being read.</source>
        <translation>仍在读取文件。</translation>
    </message>
    <message>
        <source>Add the files to merge first.</source>
        <translation>请先添加要合并的文件。</translation>
    </message>
    <message>
        <source>Files to merge</source>
        <translation>要合并的文件</translation>
    </message>
    <message>
        <source>PDF files (*.pdf);;All files (*)</source>
        <translation>PDF 文件 (*.pdf);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Merged.</source>
        <translation>已合并。</translation>
    </message>
    <message>
        <source>%1 (1 page)</source>
        <translation>%1（1 页）</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n pages)</source>
        <translation>
            <numerusform>%1（%n 页）</numerusform>
        </translation>
    </message>
    <message>
        <source>Reading 1 file...</source>
        <translation>正在读取 1 个文件…</translation>
    </message>
    <message numerus="yes">
        <source>Reading %n files...</source>
        <translation>
            <numerusform>正在读取 %n 个文件…</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 does not allow changing its pages.</source>
        <translation>%1 不允许更改其页面。</translation>
    </message>
    <message>
        <source>Merging 1 page...</source>
        <translation>正在合并 1 页…</translation>
    </message>
    <message numerus="yes">
        <source>Merging %n pages...</source>
        <translation>
            <numerusform>正在合并 %n 页…</numerusform>
        </translation>
    </message>
    <message>
        <source>Opened from the Page toolbar</source>
        <translation>从页面工具栏打开</translation>
    </message>
    <message>
        <source>Opened from the thumbnails</source>
        <translation>从缩略图打开</translation>
    </message>
    <message>
        <source>Opened from a page command</source>
        <translation>从页面命令打开</translation>
    </message>
</context>
<context>
    <name>KModuleLoader</name>
    <message>
        <source>page commands module not found: %1</source>
        <translation>未找到页面命令模块：%1</translation>
    </message>
    <message>
        <source>cannot load the page commands module: %1</source>
        <translation>无法加载页面命令模块：%1</translation>
    </message>
    <message>
        <source>the page commands module %1 has no entry point GetAppEntryObject</source>
        <translation>页面命令模块 %1 没有入口点 GetAppEntryObject</translation>
    </message>
    <message>
        <source>the page commands module gave no entry object</source>
        <translation>页面命令模块未提供入口对象</translation>
    </message>
    <message>
        <source>the page commands module&apos;s entry object has no trigger method</source>
        <translation>页面命令模块的入口对象没有 trigger 方法</translation>
    </message>
</context>
<context>
    <name>KPageView</name>
    <message>
        <source>Page %1</source>
        <translation>第 %1 页</translation>
    </message>
    <message>
        <source>Page %1 cannot be shown: %2</source>
        <translation>无法显示第 %1 页：%2</translation>
    </message>
    <message>
        <source>Open a PDF file or drop one here</source>
        <translation>打开 PDF 文件，或将文件拖放到此处</translation>
    </message>
</context>
<context>
    <name>KThumbnailListModel</name>
    <message>
        <source>Page %1, blank score: %2 ppm</source>
        <translation>第 %1 页，空白评分：%2 ppm</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>第 %1 页</translation>
    </message>
    <message>
        <source>Page %1 (cut)</source>
        <translation>第 %1 页（已剪切）</translation>
    </message>
</context>
<context>
    <name>KUsageLogDialog</name>
    <message>
        <source>Usage log</source>
        <translation>使用日志</translation>
    </message>
    <message>
        <source>Usage events of this session.</source>
        <translation>本次会话的使用事件。</translation>
    </message>
    <message>
        <source>Usage events of this session, also written to %1.</source>
        <translation>本次会话的使用事件，同时写入 %1。</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>button %1</source>
        <translation>按钮 %1</translation>
    </message>
    <message>
        <source>command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>reason</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>user</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>window action</source>
        <translation>窗口操作</translation>
    </message>
    <message>
        <source>pages in all</source>
        <translation>总页数</translation>
    </message>
    <message>
        <source>positions in all</source>
        <translation>位置总数</translation>
    </message>
    <message>
        <source>page size</source>
        <translation>页面大小</translation>
    </message>
    <message>
        <source>number</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>%1: (none)</source>
        <translation>%1：（无）</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>KxHostMessageDialog</name>
    <message>
        <source>The document could not be saved. The file may be read-only, or opend by another user.</source>
        <translation>无法保存文档。该文件可能为只读，或已被其他用户打开。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The document could not be saved. %1</source>
        <translation>无法保存文档。%1</translation>
    </message>
</context>
<context>
    <name>KxHostProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
</context>
<context>
    <name>KxHostTipsDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>KxPasswordDialog</name>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>%1 is protected. Enter the password that opens it:</source>
        <translation>%1 受密码保护。请输入打开它的密码：</translation>
    </message>
</context>
<context>
    <name>KxZoomBox</name>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Zoom of the page view</source>
        <translation>页面视图的缩放比例</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>适合宽度</translation>
    </message>
    <message>
        <source>Fit page</source>
        <translation>适合页面</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>A small PDF page editor. Without options it opens its window, on FILE when given.
The page commands come from libfolioshift.so in folio&apos;s library folder (or $FOLIO_MODULE_PATH).

Headless page commands:
  folio run ACTION [options] IN.pdf -o OUT.pdf
ACTION is reverse, merge, delete, insert, delete-blank, detect-blank, move, rotate,
extract or duplicate;
folio run --help lists the options and exit codes.</source>
        <translation>一个小型 PDF 页面编辑器。不带选项时打开窗口；给出 FILE 时打开该文件。
页面命令来自 folio 库文件夹中的 libfolioshift.so（或 $FOLIO_MODULE_PATH）。

无窗口的页面命令：
  folio run ACTION [选项] IN.pdf -o OUT.pdf
ACTION 为 reverse、merge、delete、insert、delete-blank、detect-blank、move、rotate、
extract 或 duplicate；
folio run --help 列出选项和退出码。</translation>
    </message>
    <message>
        <source>Run headless on FILE: print its page count, run the merge command twice and print the merge panel&apos;s state and the usage events after each. Exit status 0, 1 when FILE cannot be opened, 2 when the page commands cannot be loaded.</source>
        <translation>在 FILE 上无窗口运行：输出页数，运行两次合并命令，每次之后输出合并面板的状态和使用事件。退出状态为 0；无法打开 FILE 时为 1；无法加载页面命令时为 2。</translation>
    </message>
    <message>
        <source>The PDF file to open.</source>
        <translation>要打开的 PDF 文件。</translation>
    </message>
    <message>
        <source>Show the window and the page commands in LANGUAGE (de, zh_CN, en) instead of the system&apos;s.</source>
        <translation>以 LANGUAGE（de、zh_CN、en）而非系统语言显示窗口和页面命令。</translation>
    </message>
    <message>
        <source>With --tour: print the usage events&apos; fields as they were posted (key=value).</source>
        <translation>与 --tour 一起使用：按发布时的原样（键=值）输出使用事件的字段。</translation>
    </message>
    <message>
        <source>Write the README&apos;s pictures of the empty window, of the window on FILE and of the reverse command in progress (on BIG.pdf when given) into FOLDER (needs a display, Xvfb will do; the reversed file large enough for the progress dialog to show).</source>
        <translation>将 README 中的图片（空窗口、FILE 上的窗口以及正在进行的逆序命令，指定 BIG.pdf 时在其上进行）写入 FOLDER（需要显示器，Xvfb 即可；被逆序的文件须足够大，以便显示进度对话框）。</translation>
    </message>
</context>
</TS>
