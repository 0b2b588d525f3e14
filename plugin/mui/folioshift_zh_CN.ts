<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KPdfDelEmptyPagesmgr</name>
    <message>
        <source>The deletion was cancelled: %1 of the %2 blank pages were deleted.</source>
        <translation>删除已取消：%2 个空白页中已删除 %1 个。</translation>
    </message>
    <message>
        <source>The blank pages could not all be deleted: %1 of %2 were deleted.</source>
        <translation>未能删除全部空白页：%2 个中已删除 %1 个。</translation>
    </message>
    <message>
        <source>The blank pages could not be deleted.</source>
        <translation>无法删除空白页。</translation>
    </message>
    <message>
        <source>empty page delecting..</source>
        <translation>正在删除空白页…</translation>
    </message>
</context>
<context>
    <name>KPdfEmptyPagesmgr</name>
    <message>
        <source>empty page detecting..</source>
        <translation>正在检测空白页…</translation>
    </message>
    <message>
        <source>The blank pages could not be detected.</source>
        <translation>无法检测空白页。</translation>
    </message>
    <message>
        <source>hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>There is no blank page in the current document</source>
        <translation>当前文档中没有空白页</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>delete empty pages</source>
        <translation>删除空白页</translation>
    </message>
    <message>
        <source>delete now</source>
        <translation>立即删除</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Are there currently %1 empty pages? Are you sure you want to delete them?</source>
        <translation>当前文档有 %1 个空白页，确定要删除吗？</translation>
    </message>
</context>
<context>
    <name>KReversePageMgr</name>
    <message>
        <source>reverse page</source>
        <translation>逆序页面</translation>
    </message>
    <message>
        <source>current document&apos;s page count is %1, are you sure to reverse all pages?</source>
        <translation>当前文档共 %1 页，确定要逆序全部页面吗？</translation>
    </message>
    <message>
        <source>reverse page processing...</source>
        <translation>正在逆序页面…</translation>
    </message>
</context>
<context>
    <name>KxMessageDialog</name>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The document could not be saved. The file may be read-only, or opend by another user.</source>
        <translation>无法保存文档。该文件可能为只读，或已被其他用户打开。</translation>
    </message>
    <message>
        <source>The document could not be saved. %1</source>
        <translation>无法保存文档。%1</translation>
    </message>
</context>
<context>
    <name>KxMessageDialogBase</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>KxPdfDeletePagesDialog</name>
    <message>
        <source>Delete Pages</source>
        <translation>删除页面</translation>
    </message>
    <message>
        <source>delete checked pages</source>
        <translation>删除选中的页面</translation>
    </message>
    <message>
        <source>seledef delete pages</source>
        <translation>删除自定义页面</translation>
    </message>
    <message>
        <source>Page Range:</source>
        <translation>页面范围：</translation>
    </message>
    <message>
        <source>Please enter a valid page number</source>
        <translation>请输入有效的页码</translation>
    </message>
    <message>
        <source>example:1,3,5-9</source>
        <translation>示例：1,3,5-9</translation>
    </message>
    <message>
        <source>input 1,3, means extract page 1 and 3
input 5-9,means extract page 5 to 9</source>
        <translation>输入 1,3 表示第 1 页和第 3 页
输入 5-9 表示第 5 页至第 9 页</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>/%1pages</source>
        <translation>/共 %1 页</translation>
    </message>
    <message>
        <source>has no checked pages</source>
        <translation>未选中页面</translation>
    </message>
    <message>
        <source>has checked %1</source>
        <translation>已选中：%1</translation>
    </message>
    <message>
        <source>total %1 pages</source>
        <translation>共 %1 页</translation>
    </message>
    <message>
        <source>can not delete all pages.Must keep at least one page.</source>
        <translation>不能删除全部页面，至少须保留一页。</translation>
    </message>
    <message>
        <source>Is Deleting</source>
        <translation>正在删除</translation>
    </message>
    <message>
        <source>IsDeleting %1%</source>
        <translation>正在删除 %1%</translation>
    </message>
    <message>
        <source>The pages could not be deleted.</source>
        <translation>无法删除页面。</translation>
    </message>
    <message>
        <source>Are you sure to terminate the delete operation? 
Deleted pages can not be recovered</source>
        <translation>确定要终止删除操作吗？
已删除的页面无法恢复</translation>
    </message>
</context>
<context>
    <name>KxPdfInsertPagesDialog</name>
    <message>
        <source>Insert Pages</source>
        <translation>插入页面</translation>
    </message>
    <message>
        <source>Default blank page</source>
        <translation>默认空白页</translation>
    </message>
    <message>
        <source>Default document size (100x100mm)</source>
        <translation>文档默认尺寸（100x100mm）</translation>
    </message>
    <message>
        <source>The custom(mm)</source>
        <translation>自定义（mm）</translation>
    </message>
    <message>
        <source>Page Size:</source>
        <translation>页面大小：</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>Page Width:</source>
        <translation>页面宽度：</translation>
    </message>
    <message>
        <source>Page Height:</source>
        <translation>页面高度：</translation>
    </message>
    <message>
        <source>The longitudinal</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>The transverse</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>Page Direction:</source>
        <translation>页面方向：</translation>
    </message>
    <message>
        <source>Insert Count:</source>
        <translation>插入页数：</translation>
    </message>
    <message>
        <source>Insert To</source>
        <translation>插入到</translation>
    </message>
    <message>
        <source>The first page</source>
        <translation>第一页</translation>
    </message>
    <message>
        <source>The last page</source>
        <translation>最后一页</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>页面：</translation>
    </message>
    <message>
        <source>(%1 pages in total)</source>
        <translation>（共 %1 页）</translation>
    </message>
    <message>
        <source>Invalid page numbers</source>
        <translation>页码无效</translation>
    </message>
    <message>
        <source>Sample: 1,8,1-10</source>
        <translation>示例：1,8,1-10</translation>
    </message>
    <message>
        <source>Input 1,8 to insert before/after page 1 and 8
Input 1-10 to insert before/after page 1 to page 10</source>
        <translation>输入 1,8 表示在第 1 页和第 8 页之前/之后插入
输入 1-10 表示在第 1 页至第 10 页之前/之后插入</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>After</source>
        <translation>之后</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>之前</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Insert Blank Pages</source>
        <translation>插入空白页</translation>
    </message>
    <message>
        <source>Default document size (%1x%2mm)</source>
        <translation>文档默认尺寸（%1x%2mm）</translation>
    </message>
    <message>
        <source>The custom(%1x%2mm)</source>
        <translation>自定义（%1x%2mm）</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Unknown action</source>
        <translation>未知操作</translation>
    </message>
    <message>
        <source>Is Importing</source>
        <translation>正在导入</translation>
    </message>
    <message>
        <source>Is Inserting</source>
        <translation>正在插入</translation>
    </message>
    <message>
        <source>IsImporting %1%</source>
        <translation>正在导入 %1%</translation>
    </message>
    <message>
        <source>IsInserting %1%</source>
        <translation>正在插入 %1%</translation>
    </message>
    <message>
        <source>Are you sure to terminate the insert operation? 
Inserted pages must delete by yourself.</source>
        <translation>确定要终止插入操作吗？
已插入的页面需要您自行删除。</translation>
    </message>
    <message>
        <source>The pages could not be inserted.</source>
        <translation>无法插入页面。</translation>
    </message>
</context>
<context>
    <name>KxPdfToolTipUi</name>
    <message>
        <source>KToolTipWidget</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Infotip</source>
        <translation>信息提示</translation>
    </message>
</context>
<context>
    <name>pdf_pdfcore</name>
    <message>
        <source>The contents of the current editor have not been saved, and the deletion of the page will result in the loss of the edited content.</source>
        <translation>当前编辑器的内容尚未保存，删除页面将导致编辑的内容丢失。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Continue to delete</source>
        <translation>继续删除</translation>
    </message>
    <message>
        <source>The text of the current editor has not been saved yet. Inserting the page will cause the edited content to be lost.</source>
        <translation>当前编辑器的文本尚未保存，插入页面将导致编辑的内容丢失。</translation>
    </message>
    <message>
        <source>Continue to insert</source>
        <translation>继续插入</translation>
    </message>
    <message>
        <source>The text of the current editor has not been saved yet. Reverse the page will cause the edited content to be lost.</source>
        <translation>当前编辑器的文本尚未保存，逆序页面将导致编辑的内容丢失。</translation>
    </message>
    <message>
        <source>Continue to reverse</source>
        <translation>继续逆序</translation>
    </message>
    <message numerus="yes">
        <source>can not delete all pages.Must keep at least one page.</source>
        <comment>_Pdf_Waring_Delete_Page_Cannot_Del_AllPages</comment>
        <translation>
            <numerusform>不能删除全部页面，至少须保留一页。</numerusform>
        </translation>
    </message>
    <message>
        <source>You have selected too many insertion points(&gt;50). Please batches operations</source>
        <comment>_Pdf_Waring_Too_Many_Insert_Nodes</comment>
        <translation>您选择的插入位置过多（超过 50 个），请分批操作。</translation>
    </message>
    <message>
        <source>Out of memory, continued operation may result in a program exception.Please save the document and do it again.</source>
        <translation>内存不足，继续操作可能导致程序异常。请保存文档后重试。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
</context>
</TS>
