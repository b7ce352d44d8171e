<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DialogPresenter</name>
    <message>
        <source>Write failed: %1</source>
        <translation>写入失败：%1</translation>
    </message>
    <message>
        <source>Write failed.</source>
        <translation>写入失败。</translation>
    </message>
</context>
<context>
    <name>ErrorSentences</name>
    <message>
        <source>The call was given a value it cannot take.</source>
        <translation>调用收到了无法使用的参数。</translation>
    </message>
    <message>
        <source>The port is not open.</source>
        <translation>端口未打开。</translation>
    </message>
    <message>
        <source>Too many ports are open at once.</source>
        <translation>同时打开的端口过多。</translation>
    </message>
    <message>
        <source>The device, file or printer does not exist.</source>
        <translation>找不到该设备、文件或打印机。</translation>
    </message>
    <message>
        <source>You may not open this device, file or queue.</source>
        <translation>没有权限打开该设备、文件或打印队列。</translation>
    </message>
    <message>
        <source>The device is in use by another program.</source>
        <translation>设备正被其他程序占用。</translation>
    </message>
    <message>
        <source>The device or system cannot use this serial setting.</source>
        <translation>设备或系统不支持该串口设置。</translation>
    </message>
    <message>
        <source>The printer refused the connection: nothing listens on its port.</source>
        <translation>打印机拒绝连接：该端口上没有程序在监听。</translation>
    </message>
    <message>
        <source>The printer did not answer in time.</source>
        <translation>打印机未在规定时间内响应。</translation>
    </message>
    <message>
        <source>The printer&apos;s network cannot be reached.</source>
        <translation>无法到达打印机所在的网络。</translation>
    </message>
    <message>
        <source>The printer&apos;s host name is unknown.</source>
        <translation>无法解析打印机的主机名。</translation>
    </message>
    <message>
        <source>The printer closed the connection or was unplugged.</source>
        <translation>打印机关闭了连接或已被拔出。</translation>
    </message>
    <message>
        <source>The print spooler cannot be reached.</source>
        <translation>无法连接打印后台服务。</translation>
    </message>
    <message>
        <source>The spooler has no printer queue of that name.</source>
        <translation>打印后台服务中没有该名称的打印队列。</translation>
    </message>
    <message>
        <source>The printer queue does not take jobs.</source>
        <translation>该打印队列不接受作业。</translation>
    </message>
    <message>
        <source>Only part of the data reached the printer in time.</source>
        <translation>只有部分数据及时送到了打印机。</translation>
    </message>
    <message>
        <source>The printer did not answer the query in time.</source>
        <translation>打印机未及时回答查询。</translation>
    </message>
    <message>
        <source>Reading from or writing to the port failed.</source>
        <translation>端口读写失败。</translation>
    </message>
    <message>
        <source>This kind of port cannot do that.</source>
        <translation>此类端口不支持该操作。</translation>
    </message>
    <message>
        <source>The operation was cancelled.</source>
        <translation>操作已取消。</translation>
    </message>
    <message>
        <source>The spooler did not confirm the job: check the queue before printing again.</source>
        <translation>打印后台服务未确认该作业：请先查看打印队列再重新打印。</translation>
    </message>
    <message>
        <source>The printer&apos;s encoding cannot hold this text.</source>
        <translation>打印机的编码无法表示这段文字。</translation>
    </message>
    <message>
        <source>Memory ran out.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>The call failed (error %1).</source>
        <translation>调用失败（错误 %1）。</translation>
    </message>
</context>
<context>
    <name>FunctionTests</name>
    <message>
        <source>Black mark</source>
        <translation>黑标</translation>
    </message>
    <message>
        <source>Printer buffer</source>
        <translation>查询缓冲区是否为空</translation>
    </message>
    <message>
        <source>Printer status</source>
        <translation>查询打印机状态</translation>
    </message>
    <message>
        <source>Print result</source>
        <translation>查询打印结果</translation>
    </message>
    <message>
        <source>Print speed</source>
        <translation>打印速度</translation>
    </message>
    <message>
        <source>Speed (mm/s):</source>
        <translation>速度（毫米/秒）：</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>淡</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>浓</translation>
    </message>
    <message>
        <source>Print density</source>
        <translation>打印浓度</translation>
    </message>
    <message>
        <source>Density:</source>
        <translation>浓度：</translation>
    </message>
    <message>
        <source>Heating</source>
        <translation>加热参数</translation>
    </message>
    <message>
        <source>Heating dots:</source>
        <translation>加热点数：</translation>
    </message>
    <message>
        <source>Heat on time (µs):</source>
        <translation>加热时间（微秒）：</translation>
    </message>
    <message>
        <source>Heat off time (µs):</source>
        <translation>冷却时间（微秒）：</translation>
    </message>
    <message>
        <source>Longest search (mm):</source>
        <translation>最大查找长度（毫米）：</translation>
    </message>
    <message>
        <source>Print position (mm):</source>
        <translation>打印位置（毫米）：</translation>
    </message>
    <message>
        <source>Cut position (mm):</source>
        <translation>切纸位置（毫米）：</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Bin files (*.bin);;All Files (*.*)</source>
        <translation>二进制文件 (*.bin);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All Files (*.*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Query Failed</source>
        <translation>查询失败</translation>
    </message>
    <message>
        <source>Drawer opened</source>
        <translation>钱箱已打开</translation>
    </message>
    <message>
        <source>Printer offline</source>
        <translation>打印机脱机</translation>
    </message>
    <message>
        <source>Cover up</source>
        <translation>机盖打开</translation>
    </message>
    <message>
        <source>Feed key pressed</source>
        <translation>进纸键被按下</translation>
    </message>
    <message>
        <source>No paper</source>
        <translation>缺纸</translation>
    </message>
    <message>
        <source>Error occured</source>
        <translation>发生错误</translation>
    </message>
    <message>
        <source>Cutter error</source>
        <translation>切刀错误</translation>
    </message>
    <message>
        <source>Unrecoverable error</source>
        <translation>不可恢复的错误</translation>
    </message>
    <message>
        <source>Degree or voltage overrange</source>
        <translation>温度或电压超出范围</translation>
    </message>
    <message>
        <source>Paper near end</source>
        <translation>纸将用尽</translation>
    </message>
    <message>
        <source>Paper not takeout</source>
        <translation>纸未取走</translation>
    </message>
    <message>
        <source>Query Success %1</source>
        <translation>查询成功 %1</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>缓冲区已空</translation>
    </message>
    <message>
        <source>Port closed</source>
        <translation>端口未打开</translation>
    </message>
    <message>
        <source>Write failed</source>
        <translation>写入失败</translation>
    </message>
    <message>
        <source>Read failed</source>
        <translation>读取失败</translation>
    </message>
    <message>
        <source>Not empty</source>
        <translation>缓冲区未空</translation>
    </message>
    <message>
        <source>Print success</source>
        <translation>打印成功</translation>
    </message>
    <message>
        <source>Print failed</source>
        <translation>打印失败</translation>
    </message>
</context>
<context>
    <name>PortDescription</name>
    <message>
        <source>Printer queue %1</source>
        <translation>打印队列 %1</translation>
    </message>
    <message>
        <source>File %1</source>
        <translation>文件 %1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message>
        <source>Query</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>硬件</translation>
    </message>
    <message>
        <source>Beep</source>
        <translation>蜂鸣</translation>
    </message>
    <message>
        <source>Bin File</source>
        <translation>二进制文件</translation>
    </message>
    <message>
        <source>Txt File</source>
        <translation>文本文件</translation>
    </message>
    <message>
        <source>Self-test page</source>
        <translation>打印自检页</translation>
    </message>
    <message>
        <source>Reset printer</source>
        <translation>复位打印机</translation>
    </message>
    <message>
        <source>Character set page</source>
        <translation>字体检查</translation>
    </message>
    <message>
        <source>Printer buffer</source>
        <translation>查询缓冲区是否为空</translation>
    </message>
    <message>
        <source>Printer status</source>
        <translation>查询打印机状态</translation>
    </message>
    <message>
        <source>Print result</source>
        <translation>查询打印结果</translation>
    </message>
    <message>
        <source>Cash drawer </source>
        <translation>打开钱箱</translation>
    </message>
    <message>
        <source>Feed and half cut</source>
        <translation>走纸并半切</translation>
    </message>
    <message>
        <source>Full cut</source>
        <translation>全切</translation>
    </message>
    <message>
        <source>Half cut</source>
        <translation>半切</translation>
    </message>
    <message>
        <source>Print speed</source>
        <translation>设置打印速度</translation>
    </message>
    <message>
        <source>Print density</source>
        <translation>设置打印浓度</translation>
    </message>
    <message>
        <source>Heating</source>
        <translation>设置加热参数</translation>
    </message>
    <message>
        <source>Black mark</source>
        <translation>黑标</translation>
    </message>
    <message>
        <source>Black mark mode on</source>
        <translation>开启黑标模式</translation>
    </message>
    <message>
        <source>Black mark mode off</source>
        <translation>关闭黑标模式</translation>
    </message>
    <message>
        <source>Longest search</source>
        <translation>设置黑标最大查找长度</translation>
    </message>
    <message>
        <source>Find black mark</source>
        <translation>查找黑标</translation>
    </message>
    <message>
        <source>Print position</source>
        <translation>设置黑标纸打印位置</translation>
    </message>
    <message>
        <source>Cut position</source>
        <translation>设置黑标纸切纸位置</translation>
    </message>
    <message>
        <source>Print on black mark</source>
        <translation>在黑标纸上打印</translation>
    </message>
    <message>
        <source>Full cut at black mark</source>
        <translation>黑标纸全切</translation>
    </message>
    <message>
        <source>Half cut at black mark</source>
        <translation>黑标纸半切</translation>
    </message>
    <message>
        <source>Label mode</source>
        <translation>标签模式</translation>
    </message>
    <message>
        <source>Label mode on</source>
        <translation>开启标签模式</translation>
    </message>
    <message>
        <source>Label mode off</source>
        <translation>关闭标签模式</translation>
    </message>
    <message>
        <source>Calibrate label</source>
        <translation>校准标签</translation>
    </message>
    <message>
        <source>Feed label</source>
        <translation>走纸到下一张标签</translation>
    </message>
    <message>
        <source>Sample tickets</source>
        <translation>打印小票</translation>
    </message>
    <message>
        <source>Standard mode, 58 mm ticket</source>
        <translation>标准模式 58mm 样张</translation>
    </message>
    <message>
        <source>Standard mode, 80 mm ticket</source>
        <translation>标准模式 80mm 样张</translation>
    </message>
    <message>
        <source>Page mode, 58 mm ticket</source>
        <translation>页模式 58mm 样张</translation>
    </message>
    <message>
        <source>Page mode, 80 mm ticket</source>
        <translation>页模式 80mm 样张</translation>
    </message>
    <message>
        <source>Label mode, 55 × 30 mm label</source>
        <translation>标签模式 55mm×30mm 样张</translation>
    </message>
    <message>
        <source>Label mode, 76 × 50 mm label</source>
        <translation>标签模式 76mm×50mm 样张</translation>
    </message>
    <message>
        <source>Print file</source>
        <translation>打印文件</translation>
    </message>
</context>
<context>
    <name>RQInputDialog</name>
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
    <name>Widget</name>
    <message>
        <source>TCP</source>
        <translation>网口</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Function Test</source>
        <translation>功能测试</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>Barcode</source>
        <translation>条码</translation>
    </message>
    <message>
        <source>Select Image</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Dithering</source>
        <translation>抖动算法</translation>
    </message>
    <message>
        <source>Thresholding</source>
        <translation>阀值算法</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Select Port</source>
        <translation>选择端口</translation>
    </message>
    <message>
        <source>Queue</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Parallel</source>
        <translation>并口</translation>
    </message>
    <message>
        <source>BT2</source>
        <translation>BT2</translation>
    </message>
    <message>
        <source>Listen BT2</source>
        <translation>监听BT2</translation>
    </message>
    <message>
        <source>BT4</source>
        <translation>BT4</translation>
    </message>
    <message>
        <source>High speed</source>
        <translation>高速</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Open/Close Port</source>
        <translation>打开/关闭端口</translation>
    </message>
    <message>
        <source>Enumerate ports</source>
        <translation>枚举端口</translation>
    </message>
    <message>
        <source>Open port</source>
        <translation>打开端口</translation>
    </message>
    <message>
        <source>Close port</source>
        <translation>关闭端口</translation>
    </message>
    <message>
        <source>Test port</source>
        <translation>测试端口</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Functions</source>
        <translation>常用</translation>
    </message>
    <message>
        <source>Print text</source>
        <translation>打印文本</translation>
    </message>
    <message>
        <source>Printer encoding:</source>
        <translation>打印机编码：</translation>
    </message>
    <message>
        <source>UTF-8 and GBK print in the printer&apos;s multi-byte mode; AUTO picks the printer&apos;s code pages (ESC t) per run of text, for receipts in any European language</source>
        <translation>UTF-8 和 GBK 使用打印机的多字节模式打印；AUTO 按文本段自动选择打印机的代码页（ESC t），可打印各种欧洲语言的小票</translation>
    </message>
    <message>
        <source>Print barcode</source>
        <translation>打印条码</translation>
    </message>
    <message>
        <source>QR code</source>
        <translation>二维码</translation>
    </message>
    <message>
        <source>Print QR code</source>
        <translation>打印二维码</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Choose picture…</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>Print size</source>
        <translation>图片尺寸</translation>
    </message>
    <message>
        <source>Black and white by</source>
        <translation>二值化算法</translation>
    </message>
    <message>
        <source>Command form</source>
        <translation>转指令算法</translation>
    </message>
    <message>
        <source>Print picture</source>
        <translation>打印图片</translation>
    </message>
    <message>
        <source>Commands</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>接收</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>十六进制</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Barcode labels</source>
        <translation>条码标签</translation>
    </message>
    <message>
        <source>Paper width (mm)</source>
        <translation>纸张宽度（毫米）</translation>
    </message>
    <message>
        <source>Paper height (mm)</source>
        <translation>纸张高度（毫米）</translation>
    </message>
    <message>
        <source>Labels per row</source>
        <translation>每行标签数</translation>
    </message>
    <message>
        <source>Gap between labels (mm)</source>
        <translation>标签间隔（毫米）</translation>
    </message>
    <message>
        <source>First barcode</source>
        <translation>条码号段起始值</translation>
    </message>
    <message>
        <source>Number of labels</source>
        <translation>条码号段区间长度</translation>
    </message>
    <message>
        <source>Standard raster</source>
        <translation>标准光栅位图指令</translation>
    </message>
    <message>
        <source>Compressed raster 1</source>
        <translation>压缩光栅位图1</translation>
    </message>
    <message>
        <source>Compressed raster 2</source>
        <translation>压缩光栅位图2</translation>
    </message>
    <message>
        <source>Label raster</source>
        <translation>标签光栅位图</translation>
    </message>
    <message>
        <source>No parity</source>
        <translation>无校验</translation>
    </message>
    <message>
        <source>Odd parity</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <source>Even parity</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <source>Mark parity</source>
        <translation>标记校验</translation>
    </message>
    <message>
        <source>Space parity</source>
        <translation>空格校验</translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation>1 位停止位</translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation>1.5 位停止位</translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation>2 位停止位</translation>
    </message>
    <message>
        <source>Serial ports on this system take 5 to 8 data bits.</source>
        <translation>本系统的串口只支持 5 到 8 位数据位。</translation>
    </message>
    <message>
        <source>Serial ports on this system take 1 or 2 stop bits.</source>
        <translation>本系统的串口只支持 1 或 2 位停止位。</translation>
    </message>
    <message>
        <source>Serial ports take 5 to 8 data bits.</source>
        <translation>串口只支持 5 到 8 位数据位。</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Bin File(*.bin)</source>
        <translation>二进制文件(*.bin)</translation>
    </message>
    <message>
        <source>Connecting to %1 …</source>
        <translation>正在连接 %1 …</translation>
    </message>
    <message>
        <source>Opening %1 …</source>
        <translation>正在打开 %1 …</translation>
    </message>
    <message>
        <source>Open: %1</source>
        <translation>已打开：%1</translation>
    </message>
    <message>
        <source>the printer closed the connection.</source>
        <translation>打印机关闭了连接。</translation>
    </message>
    <message>
        <source>Connection lost: %1</source>
        <translation>连接已断开：%1</translation>
    </message>
    <message>
        <source>Port closed.</source>
        <translation>端口已关闭。</translation>
    </message>
    <message>
        <source>Closing …</source>
        <translation>正在关闭 …</translation>
    </message>
    <message>
        <source>Cancelled: %1 was not opened.</source>
        <translation>已取消：未打开 %1。</translation>
    </message>
    <message>
        <source>Cancelled: %1</source>
        <translation>已取消：%1</translation>
    </message>
    <message>
        <source>Running: %1</source>
        <translation>正在执行：%1</translation>
    </message>
    <message>
        <source>%1 of %2 KiB</source>
        <translation>%1 / %2 KiB</translation>
    </message>
    <message>
        <source>%1 s left</source>
        <translation>剩余 %1 秒</translation>
    </message>
    <message>
        <source>Finished: %1</source>
        <translation>已完成：%1</translation>
    </message>
    <message>
        <source>Image File(*.bmp *.jpg *.png)</source>
        <translation>图片文件(*.bmp *.jpg *.png)</translation>
    </message>
    <message>
        <source>%1 was not opened: %2</source>
        <translation>未能打开 %1：%2</translation>
    </message>
</context>
<context>
    <name>Worker</name>
    <message>
        <source>No port was chosen, or its name is too long.</source>
        <translation>未选择端口，或端口名称太长。</translation>
    </message>
    <message>
        <source>The port could not be opened.</source>
        <translation>无法打开端口。</translation>
    </message>
</context>
</TS>
