<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English face of every text the program shows, one message a line; the Chinese texts
     are the source. New texts: python3 scripts/translations.py add res/translations/korvane_en.ts .
     then fill in each translation (the check in the tests names every one left empty). -->
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
<name>korvane</name>
<message><source>我的电脑</source><translation>My Computer</translation></message>
<message><source>提示</source><translation>Notice</translation></message>
<message><source>打开文件出错!</source><translation>Error opening the file!</translation></message>
<message><source>读取文件出错!</source><translation>Error reading the file!</translation></message>
<message><source>写入文件出错!</source><translation>Error writing the file!</translation></message>
<message><source>读取文件出错,不能保存!</source><translation>The file could not be read, so it cannot be saved!</translation></message>
<message><source>原文件内容的副本保存在: </source><translation>A copy of the file's former content was kept at: </translation></message>
<message><source>打开文件出错! </source><translation>Error opening the file! </translation></message>
<message><source>查找:</source><translation>Find:</translation></message>
<message><source>十六进制</source><translation>Hex</translation></message>
<message><source>文本</source><translation>Text</translation></message>
<message><source>上一个</source><translation>Previous</translation></message>
<message><source>下一个</source><translation>Next</translation></message>
<message><source>区分大小写</source><translation>Match case</translation></message>
<message><source>未找到</source><translation>Not found</translation></message>
<message><source>已到末尾，从头找到</source><translation>Reached the end, found from the start</translation></message>
<message><source>已到开头，从末尾找到</source><translation>Reached the start, found from the end</translation></message>
<message><source>正在查找…</source><translation>Searching…</translation></message>
<message><source>共 </source><translation>Found </translation></message>
<message><source> 处</source><translation> matches</translation></message>
<message><source>超过 </source><translation>Found more than </translation></message>
<message><source>转到:</source><translation>Go to:</translation></message>
<message><source>请输入要查找的内容</source><translation>Enter what to find</translation></message>
<message><source>十六进制数字须成对输入</source><translation>Hex digits must come in pairs</translation></message>
<message><source>无效的十六进制字符</source><translation>Not a hex digit</translation></message>
<message><source>请输入偏移</source><translation>Enter an offset</translation></message>
<message><source>无效的偏移</source><translation>Not a valid offset</translation></message>
<message><source>偏移小于 0</source><translation>The offset is below 0</translation></message>
<message><source>偏移超出数据末尾</source><translation>The offset lies past the end of the data</translation></message>
<message><source>数据超过2GB，无法插入!</source><translation>The data would pass 2 GB; nothing was inserted!</translation></message>
<message><source>内存不足，无法插入!</source><translation>Not enough memory; nothing was inserted!</translation></message>
<message><source>检测结果</source><translation>Result</translation></message>
<message><source>正常</source><translation>Normal</translation></message>
<message><source>可疑文件</source><translation>Suspicious</translation></message>
<message><source>PDF文件标识错</source><translation>Bad PDF signature</translation></message>
<message><source>版本未知</source><translation>Unknown version</translation></message>
<message><source>选择文件夹!</source><translation>Choose a folder!</translation></message>
<message><source>请选择正确文件夹!</source><translation>Please choose an existing folder!</translation></message>
<message><source>系统错误</source><translation>System error</translation></message>
<message><source>文件不存在！</source><translation>The file does not exist!</translation></message>
<message><source>无法读取文件夹!</source><translation>The folder cannot be read!</translation></message>
<message><source>不是普通文件!</source><translation>Not a regular file!</translation></message>
<message><source>%d 个文件夹无法读取, 第一个: %s</source><translation>%d folders could not be read, the first: %s</translation></message>
<message><source>选择目标目录：</source><translation>Choose the folder to scan:</translation></message>
<message><source>PDF分析工具</source><translation>PDF Scanner</translation></message>
<message><source>检测文件夹</source><translation>Folder to scan</translation></message>
<message><source>选择目录:</source><translation>Folder:</translation></message>
<message><source>浏览...</source><translation>Browse...</translation></message>
<message><source>检测</source><translation>Scan</translation></message>
<message><source>(超出文件)</source><translation>(outside the file)</translation></message>
<message><source>(其余从略)</source><translation>(the rest left out)</translation></message>
<message><source>参数</source><translation>Field</translation></message>
<message><source>信息</source><translation>Value</translation></message>
<message><source>节查看器</source><translation>Sections</translation></message>
<message><source>导入表</source><translation>Imports</translation></message>
<message><source>导出表</source><translation>Exports</translation></message>
<message><source>名字导出</source><translation>Exports by name</translation></message>
<message><source>NTHeader偏移地址:</source><translation>NT header offset:</translation></message>
<message><source>文件节数:</source><translation>Number of sections:</translation></message>
<message><source>Optional大小:</source><translation>Optional header size:</translation></message>
<message><source>文件类型:</source><translation>File type:</translation></message>
<message><source>未知</source><translation>Unknown</translation></message>
<message><source>不包含重定位信息</source><translation>No relocation information</translation></message>
<message><source>可执行文件(EXE)</source><translation>Executable (EXE)</translation></message>
<message><source>动态链接库(DLL)</source><translation>Dynamic-link library (DLL)</translation></message>
<message><source>不需要子系统(驱动)</source><translation>No subsystem needed (driver)</translation></message>
<message><source>Windows GUI(图形界面)</source><translation>Windows GUI (graphical)</translation></message>
<message><source>Windows CUI(控制台)</source><translation>Windows CUI (console)</translation></message>
<message><source>OS/2字符模式</source><translation>OS/2 character mode</translation></message>
<message><source>Posix字符模式</source><translation>POSIX character mode</translation></message>
<message><source>连接器版本号:</source><translation>Linker version:</translation></message>
<message><source>代码长度:</source><translation>Size of code:</translation></message>
<message><source>初始化数据长度:</source><translation>Size of initialized data:</translation></message>
<message><source>未初始化数据长度:</source><translation>Size of uninitialized data:</translation></message>
<message><source>第一条指令地址:</source><translation>Address of entry point:</translation></message>
<message><source>代码段基址:</source><translation>Base of code:</translation></message>
<message><source>数据段基址:</source><translation>Base of data:</translation></message>
<message><source>优先加载位置:</source><translation>Image base:</translation></message>
<message><source>内存对齐粒度:</source><translation>Section alignment:</translation></message>
<message><source>文件对齐粒度:</source><translation>File alignment:</translation></message>
<message><source>OS最低版本:</source><translation>Minimum OS version:</translation></message>
<message><source>自定位版本:</source><translation>Image version:</translation></message>
<message><source>最低子系统版本:</source><translation>Minimum subsystem version:</translation></message>
<message><source>内存映像大小:</source><translation>Size of image:</translation></message>
<message><source>头和节表大小:</source><translation>Size of headers:</translation></message>
<message><source>校验和:</source><translation>Checksum:</translation></message>
<message><source>用户界面子系统:</source><translation>Subsystem:</translation></message>
<message><source>何时调用DllMain:</source><translation>When DllMain is called:</translation></message>
<message><source>第一次加载</source><translation>On first load</translation></message>
<message><source>节名</source><translation>Section name</translation></message>
<message><source>节属性:</source><translation>Characteristics:</translation></message>
<message><source>虚拟偏移地址:</source><translation>Virtual address:</translation></message>
<message><source>节的文件偏移:</source><translation>Pointer to raw data:</translation></message>
<message><source>重定位信息数量:</source><translation>Number of relocations:</translation></message>
<message><source>节中实际数据大小:</source><translation>Virtual size:</translation></message>
<message><source>文件中节对齐后的大小:</source><translation>Size of raw data:</translation></message>
<message><source>模块没有导入表</source><translation>The module has no import table</translation></message>
<message><source>导入模块总数:</source><translation>Imported modules:</translation></message>
<message><source>序号导出函数:</source><translation>Imported by ordinal:</translation></message>
<message><source>函数索引:</source><translation>Hint:</translation></message>
<message><source>没有导出表</source><translation>No export table</translation></message>
<message><source>模块内部名称:</source><translation>Module name:</translation></message>
<message><source>基数:</source><translation>Ordinal base:</translation></message>
<message><source>引出函数总数:</source><translation>Number of functions:</translation></message>
<message><source>名字引出:</source><translation>Number of names:</translation></message>
<message><source>函数RVA首地址:</source><translation>Address of functions (RVA):</translation></message>
<message><source>函数名称RVA首地址:</source><translation>Address of names (RVA):</translation></message>
<message><source>函数索引RVA首地址:</source><translation>Address of name ordinals (RVA):</translation></message>
<message><source>PE分析工具</source><translation>PE Inspector</translation></message>
<message><source>选择文件</source><translation>Choose a file</translation></message>
<message><source>文件信息</source><translation>File information</translation></message>
<message><source>入口点:</source><translation>Entry:</translation></message>
<message><source>代码段长度 :</source><translation>Code size :</translation></message>
<message><source>首字节:</source><translation>Bytes:</translation></message>
<message><source>反汇编</source><translation>Disasm</translation></message>
<message><source>PE 反汇编工具</source><translation>PE Disassembly</translation></message>
<message><source>请选择文件!</source><translation>Please choose a file!</translation></message>
<message><source>请选择PE文件!</source><translation>Please choose a PE file!</translation></message>
<message><source>请输入一个整数。</source><translation>Please enter a whole number.</translation></message>
<message><source>路径不存在: %1</source><translation>The folder does not exist: %1</translation></message>
<message><source>打开</source><translation>Open</translation></message>
<message><source>另存为</source><translation>Save As</translation></message>
<message><source>Korvane V1.0 版</source><translation>Korvane version 1.0</translation></message>
<message><source>确定</source><translation>OK</translation></message>
<message><source>资源管理器</source><translation>Explorer</translation></message>
<message><source>关于</source><translation>About</translation></message>
<message><source>关于 Korvane</source><translation>About Korvane</translation></message>
<message><source> PDF文件分析辅助工具 Korvane V1.0</source><translation> PDF analysis helper Korvane V1.0</translation></message>
<message><source> 版本日期: 2010-10-12</source><translation> Version date: 2010-10-12</translation></message>
<message><source> Korvane 小组</source><translation> Korvane team</translation></message>
<message><source>Korvane 小组编写，供恶意文档分析使用</source><translation>Written by the Korvane team</translation></message>
<message><source>有任何意见或建议，请联系:</source><translation>Comments and suggestions:</translation></message>
<message><source>确定要退出吗？</source><translation>Are you sure you want to exit?</translation></message>
<message><source>加密解密工具</source><translation>XOR Decode Tool</translation></message>
<message><source>文件操作</source><translation>File</translation></message>
<message><source>选择文件:</source><translation>File:</translation></message>
<message><source>选择方式</source><translation>Method</translation></message>
<message><source>异或</source><translation>XOR</translation></message>
<message><source>递加异或</source><translation>XOR +1</translation></message>
<message><source>递减异或</source><translation>XOR -1</translation></message>
<message><source>字节</source><translation>Byte</translation></message>
<message><source>字</source><translation>Word</translation></message>
<message><source>双字</source><translation>Dword</translation></message>
<message><source>操作数:</source><translation>Key:</translation></message>
<message><source>执行</source><translation>Run</translation></message>
<message><source>取消</source><translation>Cancel</translation></message>
<message><source>例：0xC3 填入C3</source><translation>0xC3: type C3</translation></message>
<message><source>操作数不能为空!</source><translation>The key must not be empty!</translation></message>
<message><source>请核对操作数!</source><translation>Please check the key!</translation></message>
<message><source>文件太大!</source><translation>The file is too large!</translation></message>
<message><source>ShellCode辅助工具</source><translation>Shellcode Tool</translation></message>
<message><source>反汇编及Shellcode机器码提取</source><translation>Disassembly and shellcode byte extraction</translation></message>
<message><source>机器码</source><translation>C array</translation></message>
<message><source>测试</source><translation>Test</translation></message>
<message><source>停止</source><translation>Stop</translation></message>
<message><source>已检查 %1 个PDF文件, %2 个文件夹</source><translation>%1 PDF files checked, %2 folders</translation></message>
<message><source>第%1节</source><translation>Section %1</translation></message>
<message><source>PE查看器：显示32位Windows可执行文件的文件头、节表、导入表和导出表，并从入口点反汇编</source><translation>PE inspector: shows the headers, sections, imports and exports of a 32-bit Windows executable and disassembles it from the entry point</translation></message>
<message><source>Shellcode工具：把原始x86机器码文件反汇编成列表，或导出为C语言字节数组</source><translation>Shellcode tool: disassembles a file of raw x86 machine code into a listing, or exports it as a C byte array</translation></message>
<message><source>异或解码工具：用固定的或逐字节递增、递减的异或操作数解码整个文件，结果写在原文件旁</source><translation>XOR decode tool: decodes a whole file with a fixed XOR operand or one that rises or falls after every byte, and writes the result beside it</translation></message>
<message><source>PDF扫描器：检查一个文件夹树下的每个PDF文件，列出各项计数和检测结果</source><translation>PDF scanner: checks every PDF file in a folder tree and lists its counts and a verdict</translation></message>
<message><source>打开文件，在十六进制视图中显示</source><translation>Open a file and show it in the hex view</translation></message>
<message><source>把十六进制视图中的数据写回当前文件</source><translation>Write the hex view's bytes back to the current file</translation></message>
<message><source>把十六进制视图中的数据写入另一个文件</source><translation>Write the hex view's bytes to another file</translation></message>
<message><source>退出程序</source><translation>Exit the program</translation></message>
<message><source>复制选中的字节</source><translation>Copy the selected bytes</translation></message>
<message><source>在光标处粘贴</source><translation>Paste at the caret</translation></message>
<message><source>剪切选中的字节</source><translation>Cut the selected bytes</translation></message>
<message><source>删除选中的字节</source><translation>Delete the selected bytes</translation></message>
<message><source>选择全部字节</source><translation>Select every byte</translation></message>
<message><source>查找十六进制字节或文本</source><translation>Find hex bytes or text</translation></message>
<message><source>转到一个偏移</source><translation>Go to an offset</translation></message>
<message><source>显示或隐藏偏移列</source><translation>Show or hide the offset column</translation></message>
<message><source>显示或隐藏十六进制列</source><translation>Show or hide the hex column</translation></message>
<message><source>显示或隐藏字符列</source><translation>Show or hide the character column</translation></message>
<message><source>各工具的用途、十六进制视图的按键、PDF扫描结果的含义</source><translation>What each tool is for, the hex view's keys, what the PDF scan results mean</translation></message>
<message><source>程序的版本和联系方式</source><translation>The program's version and contact address</translation></message>
<message><source>Korvane 使用说明</source><translation>Korvane manual</translation></message>
<message><source>【工具菜单】</source><translation>[Tool menu]</translation></message>
<message><source>Ostrel — PE查看器：显示32位Windows可执行文件的文件头、节表、导入表和导出表；Load之后“反汇编”显示从入口点开始的代码。</source><translation>Ostrel - PE inspector: shows the headers, sections, imports and exports of a 32-bit Windows executable; after Load, "Disasm" shows the code from the entry point.</translation></message>
<message><source>Dislet — Shellcode工具：把原始x86机器码文件反汇编成从00401000开始的列表，或导出为C语言字节数组。</source><translation>Dislet - shellcode tool: disassembles a file of raw x86 machine code into a listing from address 00401000, or exports it as a C byte array.</translation></message>
<message><source>DeCode — 异或解码工具：用1、2或4字节的固定操作数，或每个字节后加一、减一的1字节操作数解码整个文件，结果写在原文件旁边，文件名后加“_decode”。</source><translation>DeCode - XOR decode tool: decodes a whole file with a fixed one-, two- or four-byte key, or with a one-byte key that rises or falls by one after every byte (XOR +1, XOR -1); the result is written beside the file, its name followed by "_decode".</translation></message>
<message><source>Korvane — PDF扫描器：检查一个文件夹树下扩展名为pdf的每个文件，每个文件列出一行。</source><translation>Korvane - PDF scanner: checks every file with the extension pdf in a folder tree and lists one row per file.</translation></message>
<message><source>打开的文件会作为各工具的输入文件。</source><translation>The tools that read a file start with the file open in the hex view.</translation></message>
<message><source>【十六进制视图的按键】</source><translation>[Keys of the hex view]</translation></message>
<message><source>方向键、Home、End、PageUp、PageDown：移动光标；Ctrl+Home、Ctrl+End：到开头、末尾；加Shift：选择。</source><translation>Arrow keys, Home, End, Page Up, Page Down: move the caret; Ctrl+Home, Ctrl+End: to the start, the end; with Shift: select.</translation></message>
<message><source>Tab：在十六进制列和字符列之间切换。</source><translation>Tab: switch between the hex and the character column.</translation></message>
<message><source>十六进制列中键入0-9、A-F改写数字；字符列中键入字符改写字节。</source><translation>In the hex column 0-9 and A-F overwrite digits; in the character column a typed character overwrites the byte.</translation></message>
<message><source>Insert：在光标处插入一个零字节（有选择时插入同样长度）；Delete：删除；Backspace：删除光标前的字节。</source><translation>Insert: insert a zero byte at the caret (as many as are selected); Delete: delete; Backspace: delete the byte before the caret.</translation></message>
<message><source>Ctrl+C、Ctrl+X、Ctrl+V：复制、剪切、粘贴；Ctrl+Z：撤销；Ctrl+F：查找；Ctrl+G：转到偏移；Esc：关闭查找栏。</source><translation>Ctrl+C, Ctrl+X, Ctrl+V: copy, cut, paste; Ctrl+Z: undo; Ctrl+F: find; Ctrl+G: go to an offset; Esc: close the find bar.</translation></message>
<message><source>【PDF扫描结果】</source><translation>[PDF scan results]</translation></message>
<message><source>FileName：文件名；Version：%PDF后的版本；Object：endobj的个数；Stream：endstream的个数；Size：交叉引用表中使用中的条目数（没有时为/Info后的数字）；JavaScript：最后一个“JavaScript”的偏移。</source><translation>FileName: the file's name; Version: the version after %PDF; Object: how many endobj; Stream: how many endstream; Size: the in-use entries of the cross-reference table (without any, the number after /Info); JavaScript: the offset of the last "JavaScript".</translation></message>
<message><source>检测结果“正常”：每个obj都有endobj，没有“JavaScript”，并且有交叉引用条目（或没有对象）。</source><translation>Result "Normal": every obj has its endobj, there is no "JavaScript", and there are cross-reference entries (or no objects).</translation></message>
<message><source>检测结果“可疑文件”：以上条件有一条不满足。这只是按字节特征的初步判断，不能代替分析。</source><translation>Result "Suspicious": one of those conditions fails. This is a first triage by byte patterns, not an analysis.</translation></message>
<message><source>检测结果“PDF文件标识错”：文件不以“%PDF”开头，其他列为空。</source><translation>Result "Bad PDF signature": the file does not begin with "%PDF"; the other columns stay empty.</translation></message>
<message><source>使用说明</source><translation>Manual</translation></message>
<message><source>文件为只读,确定要覆盖吗?</source><translation>The file is read-only; overwrite it anyway?</translation></message>
<message><source>打开文件出错!: </source><translation>Error opening the file!: </translation></message>
<message><source>数据检查器</source><translation>Data inspector</translation></message>
<message><source>字符串</source><translation>Strings</translation></message>
<message><source>字节统计</source><translation>Byte statistics</translation></message>
<message><source>书签</source><translation>Bookmarks</translation></message>
<message><source>类型</source><translation>Type</translation></message>
<message><source>值</source><translation>Value</translation></message>
<message><source>光标处没有数据</source><translation>No data at the caret</translation></message>
<message><source>x86 指令 (32位)</source><translation>x86 instruction (32-bit)</translation></message>
<message><source>x86 指令 (64位)</source><translation>x86 instruction (64-bit)</translation></message>
<message><source>最短:</source><translation>Min:</translation></message>
<message><source>过滤:</source><translation>Filter:</translation></message>
<message><source>全部</source><translation>All</translation></message>
<message><source>偏移</source><translation>Offset</translation></message>
<message><source>编码</source><translation>Encoding</translation></message>
<message><source>正在查找字符串…</source><translation>Finding strings…</translation></message>
<message><source> 个</source><translation> strings</translation></message>
<message><source>（只列出前 %1 个）</source><translation> (only the first %1 listed)</translation></message>
<message><source>选区</source><translation>Selection</translation></message>
<message><source>整个文件</source><translation>Whole file</translation></message>
<message><source>字节数</source><translation>Bytes</translation></message>
<message><source>熵 (位/字节)</source><translation>Entropy (bits/byte)</translation></message>
<message><source>正在计算…</source><translation>Computing…</translation></message>
<message><source>添加书签</source><translation>Add bookmark</translation></message>
<message><source>书签名称:</source><translation>Bookmark name:</translation></message>
<message><source>名称</source><translation>Name</translation></message>
<message><source>长度</source><translation>Length</translation></message>
<message><source>请先打开文件!</source><translation>Open a file first!</translation></message>
<message><source>书签无法保存: %1</source><translation>The bookmarks could not be saved: %1</translation></message>
<message><source>复制为YARA十六进制串</source><translation>Copy as YARA hex string</translation></message>
<message><source>选中的数据超过1MB，无法复制为YARA十六进制串!</source><translation>The selection is over 1 MB and cannot be copied as a YARA hex string!</translation></message>
<message><source>文件载入后已被其他程序修改，仍要覆盖吗？</source><translation>Another program changed the file after it was loaded. Overwrite it anyway?</translation></message>
<message><source>文件只读,未覆盖!</source><translation>The file is read-only; it was not overwritten!</translation></message>
<message><source>YARA规则扫描</source><translation>YARA Scan</translation></message>
<message><source>规则</source><translation>Rule</translation></message>
<message><source>规则文件:</source><translation>Rules:</translation></message>
<message><source>文件...</source><translation>File...</translation></message>
<message><source>目录...</source><translation>Folder...</translation></message>
<message><source>扫描目标</source><translation>Scan target</translation></message>
<message><source>当前文件</source><translation>Open file</translation></message>
<message><source>文件</source><translation>File</translation></message>
<message><source>文件夹</source><translation>Folder</translation></message>
<message><source>线程数:</source><translation>Threads:</translation></message>
<message><source>扫描</source><translation>Scan</translation></message>
<message><source>扫描结果</source><translation>Scan results</translation></message>
<message><source>已扫描 %llu 个文件, %llu 个文件匹配</source><translation>%llu files scanned, %llu files matched</translation></message>
<message><source> (已取消)</source><translation> (cancelled)</translation></message>
<message><source>标签</source><translation>Tags</translation></message>
<message><source>请选择规则文件!</source><translation>Please choose a rules file!</translation></message>
<message><source>请选择扫描目标!</source><translation>Please choose what to scan!</translation></message>
<message><source>没有打开的文件!</source><translation>No file is open!</translation></message>
<message><source>规则编译出错</source><translation>Errors in the rules</translation></message>
<message><source>选择规则文件</source><translation>Choose a rules file</translation></message>
<message><source>选择规则目录：</source><translation>Choose a rules folder:</translation></message>
<message><source>扫描超时!</source><translation>The scan timed out!</translation></message>
<message><source>扫描出错!</source><translation>The scan failed!</translation></message>
<message><source>匹配过多, 部分结果未列出!</source><translation>Too many matches; some are not listed!</translation></message>
<message><source>目录中没有规则文件!</source><translation>The folder holds no rules files!</translation></message>
<message><source>把选中的字节复制为YARA规则中的十六进制串</source><translation>Copy the selected bytes as a hex string for a YARA rule</translation></message>
<message><source>YARA扫描：用YARA规则扫描当前文件、一个文件或一个文件夹树，列出匹配的规则</source><translation>YARA scan: scans the open file, a file or a folder tree with YARA rules and lists the rules that match</translation></message>
<message><source>YARA — 用YARA规则扫描当前文件、一个文件或一个文件夹树，列出匹配的规则。</source><translation>YARA - scans the open file, a file or a folder tree with YARA rules and lists the rules that match.</translation></message>
<message><source>时间戳:</source><translation>Time stamp:</translation></message>
<message><source>可选头格式:</source><translation>Optional header format:</translation></message>
<message><source>栈保留大小:</source><translation>Stack reserve:</translation></message>
<message><source>栈提交大小:</source><translation>Stack commit:</translation></message>
<message><source>堆保留大小:</source><translation>Heap reserve:</translation></message>
<message><source>堆提交大小:</source><translation>Heap commit:</translation></message>
<message><source>无</source><translation>None</translation></message>
<message><source>数据目录数:</source><translation>Data directories:</translation></message>
<message><source>数据目录</source><translation>Data directory </translation></message>
<message><source> 大小 </source><translation> size </translation></message>
<message><source>资源</source><translation>Resources</translation></message>
<message><source>异常</source><translation>Exceptions</translation></message>
<message><source>证书</source><translation>Certificates</translation></message>
<message><source>重定位</source><translation>Base relocations</translation></message>
<message><source>调试</source><translation>Debug</translation></message>
<message><source>架构</source><translation>Architecture</translation></message>
<message><source>全局指针</source><translation>Global pointer</translation></message>
<message><source>加载配置</source><translation>Load config</translation></message>
<message><source>绑定导入</source><translation>Bound imports</translation></message>
<message><source>导入地址表</source><translation>Import address table</translation></message>
<message><source>延迟导入</source><translation>Delay imports</translation></message>
<message><source>CLR运行时</source><translation>CLR runtime</translation></message>
<message><source>保留</source><translation>Reserved</translation></message>
<message><source>(PE32+无此字段)</source><translation>(no such field in PE32+)</translation></message>
<message><source>重定位表文件偏移:</source><translation>Pointer to relocations:</translation></message>
<message><source>行号表文件偏移:</source><translation>Pointer to line numbers:</translation></message>
<message><source>行号数量:</source><translation>Number of line numbers:</translation></message>
<message><source>地址</source><translation>Address</translation></message>
<message><source>序号导出</source><translation>Exports by ordinal</translation></message>
<message><source>…(截断)</source><translation>…(cut)</translation></message>
<message><source>不支持的可选头格式 (Magic </source><translation>Unsupported optional header format (magic </translation></message>
<message><source>超出文件</source><translation>outside the file</translation></message>
<message><source>): 只能读 PE32 (0x010b) 和 PE32+ (0x020b)</source><translation>): only PE32 (0x010b) and PE32+ (0x020b) can be read</translation></message>
<message><source>数据过长，无法插入!</source><translation>The data would be too long; nothing was inserted!</translation></message>
<message><source>选区超过1GB，无法复制!</source><translation>The selection is over 1 GB and cannot be copied!</translation></message>
<message><source>文件以只读方式打开，不能修改</source><translation>The file was opened read-only and cannot be changed</translation></message>
<message><source>文件已修改，是否保存修改？</source><translation>The file has been changed. Save the changes?</translation></message>
<message><source>当前文件有未保存的修改，工具读取的是磁盘上的文件，看不到这些修改。仍要继续吗？</source><translation>The open file has unsaved changes; the tool reads the file on disk and will not see them. Go on anyway?</translation></message>
<message><source> [只读]</source><translation> [read-only]</translation></message>
<message><source>文件已被其他程序截短，缺少的字节显示为 00；修改仍保留</source><translation>Another program shortened the file; the missing bytes show as 00; the changes are kept</translation></message>
<message><source>文件已被删除或替换；修改仍保留，可以另存</source><translation>The file was deleted or replaced; the changes are kept and can be saved elsewhere</translation></message>
<message><source>读取文件出错；修改仍保留</source><translation>Error reading the file; the changes are kept</translation></message>
<message><source>上次保存被中断，已用日志文件恢复原内容。</source><translation>The last save was interrupted; the former content was restored from the journal.</translation></message>
<message><source>发现上次中断的保存留下的日志文件，无法恢复: </source><translation>A journal left by an interrupted save was found and could not be restored: </translation></message>
<message><source>32位</source><translation>32-bit</translation></message>
<message><source>64位</source><translation>64-bit</translation></message>
<message><source>熵图</source><translation>Entropy strip</translation></message>
<message><source>解码 </source><translation>decoded </translation></message>
<message><source>解码失败</source><translation>decode failed</translation></message>
<message><source>解压炸弹</source><translation>decode bombs</translation></message>
<message><source>解码后:</source><translation>Decoded:</translation></message>
<message><source>显示列</source><translation>Show columns</translation></message>
<message><source>列出JavaScript脚本...</source><translation>List JavaScript...</translation></message>
<message><source>JavaScript脚本</source><translation>JavaScript</translation></message>
<message><source>没有找到JavaScript脚本</source><translation>No JavaScript found</translation></message>
<message><source>正在读取...</source><translation>Reading...</translation></message>
<message><source>=== 读取提前停止 (%s): 此后的JavaScript没有列出</source><translation>=== reading stopped early (%s): JavaScript beyond that point is not listed</translation></message>
<message><source>解析值的预算已用完</source><translation>the parsed values' budget ran out</translation></message>
<message><source>对象数已达上限</source><translation>the object limit was reached</translation></message>
<message><source>读取超时</source><translation>the time limit was reached</translation></message>
</context>
</TS>
