<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Driftform</name>
    <message>
        <source>Baseline correct</source>
        <translation>基线校正</translation>
    </message>
</context>
<context>
    <name>Partitionformpramget</name>
    <message>
        <source>Set cluster parm</source>
        <translation>聚类参数</translation>
    </message>
</context>
<context>
    <name>Stackform</name>
    <message>
        <source>Concat Sheet</source>
        <translation>拼接工作表</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Only one sheet is selected！</source>
        <translation>只选择了一个工作表！</translation>
    </message>
</context>
<context>
    <name>CurveFitWidget</name>
    <message>
        <source>Copy To Ai</source>
        <translation>复制为矢量图</translation>
    </message>
    <message>
        <source>Copy as Bitmap</source>
        <translation>复制为位图</translation>
    </message>
    <message>
        <source>Copy fit result parm</source>
        <translation>复制拟合结果参数</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Reference Sheet</source>
        <translation>参考表</translation>
    </message>
</context>
<context>
    <name>DialogAbout</name>
    <message>
        <source>About Tarvena</source>
        <translation>关于 Tarvena</translation>
    </message>
</context>
<context>
    <name>Dialog_rampform</name>
    <message>
        <source>Rampform</source>
        <translation>填充</translation>
    </message>
    <message>
        <source>linspace</source>
        <translation>线性</translation>
    </message>
    <message>
        <source>logspace</source>
        <translation>对数</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>随机</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>起始</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>步长</translation>
    </message>
</context>
<context>
    <name>Fig2DCore</name>
    <message>
        <source>Copy To Ai</source>
        <translation>复制为矢量图</translation>
    </message>
    <message>
        <source>Copy as Bitmap</source>
        <translation>复制为位图</translation>
    </message>
    <message>
        <source>refreash</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>copy all setup</source>
        <translation>复制全部设置</translation>
    </message>
    <message>
        <source>paste all setup</source>
        <translation>粘贴全部设置</translation>
    </message>
    <message>
        <source>export fig</source>
        <translation>导出图形</translation>
    </message>
    <message>
        <source>Add infinity line</source>
        <translation>添加无限长直线</translation>
    </message>
    <message>
        <source>Add infinity span</source>
        <translation>添加无限长区间</translation>
    </message>
    <message>
        <source>Reset original view</source>
        <translation>重置原始视图</translation>
    </message>
    <message>
        <source>Back to previous view</source>
        <translation>返回上一视图</translation>
    </message>
    <message>
        <source>Forward to next view</source>
        <translation>前进到下一视图</translation>
    </message>
    <message>
        <source>Left button pans, Right button zooms</source>
        <translation>左键平移，右键缩放</translation>
    </message>
    <message>
        <source>Zoom to rectangl</source>
        <translation>矩形缩放</translation>
    </message>
    <message>
        <source>Configure subplot</source>
        <translation>配置子图</translation>
    </message>
    <message>
        <source>Plot Setup</source>
        <translation>绘图设置</translation>
    </message>
    <message>
        <source>Figure Save</source>
        <translation>保存图像</translation>
    </message>
    <message>
        <source>autoscale</source>
        <translation>自动缩放</translation>
    </message>
    <message>
        <source>ExpandAall</source>
        <translation>全部展开</translation>
    </message>
    <message>
        <source>CollapseAll</source>
        <translation>全部折叠</translation>
    </message>
    <message>
        <source>delete artist</source>
        <translation>删除元素</translation>
    </message>
    <message>
        <source>delete Axes</source>
        <translation>删除坐标轴</translation>
    </message>
    <message>
        <source>Add twin Xaxis</source>
        <translation>添加共享X轴的双轴</translation>
    </message>
    <message>
        <source>Add twin Yaxis</source>
        <translation>添加共享Y轴的双轴</translation>
    </message>
    <message>
        <source>Export TVN Figure</source>
        <translation>导出 TVN 图形</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Delete the current figure!</source>
        <translation>删除当前图形！</translation>
    </message>
    <message>
        <source>Paste Error</source>
        <translation>粘贴错误</translation>
    </message>
    <message>
        <source>Not parm have in copy.</source>
        <translation>没有已复制的参数。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>This type axes don't support twin axis!</source>
        <translation>此类坐标轴不支持双轴！</translation>
    </message>
    <message>
        <source>Waraing</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>It seems have already a twinx exist</source>
        <translation>已经存在共享X轴的双轴</translation>
    </message>
    <message>
        <source>It seems have already a twiny exist</source>
        <translation>已经存在共享Y轴的双轴</translation>
    </message>
</context>
<context>
    <name>SeekswapformDialog</name>
    <message>
        <source>Find and Replace</source>
        <translation>查找和替换</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>no meets columns！</source>
        <translation>没有符合条件的列！</translation>
    </message>
</context>
<context>
    <name>GetPieInitParm</name>
    <message>
        <source>Set Plot InitParm</source>
        <translation>设置绘图初始参数</translation>
    </message>
</context>
<context>
    <name>GetboxInitParm</name>
    <message>
        <source>Set Plot InitParm</source>
        <translation>设置绘图初始参数</translation>
    </message>
</context>
<context>
    <name>Sheetchoiceform</name>
    <message>
        <source>Set Reference</source>
        <translation>设置参考表</translation>
    </message>
</context>
<context>
    <name>Shellframe</name>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Plot</source>
        <translation>绘图</translation>
    </message>
    <message>
        <source>Analysis</source>
        <translation>分析</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Apperarance</source>
        <translation>皮肤</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Line Plot</source>
        <translation>曲线图</translation>
    </message>
    <message>
        <source>Pie and polar</source>
        <translation>饼形图</translation>
    </message>
    <message>
        <source>Scatter Plot</source>
        <translation>散点图</translation>
    </message>
    <message>
        <source>Bar Plot</source>
        <translation>柱状图</translation>
    </message>
    <message>
        <source>Distributions Plot</source>
        <translation>分布图</translation>
    </message>
    <message>
        <source>Heatmap plot</source>
        <translation>热图</translation>
    </message>
    <message>
        <source>SNS plot</source>
        <translation>Serborn画图</translation>
    </message>
    <message>
        <source>Frequency Plot</source>
        <translation>频谱图</translation>
    </message>
    <message>
        <source>3D plot</source>
        <translation>三维图</translation>
    </message>
    <message>
        <source>New Project</source>
        <translation>新建项目</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>打开项目</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>保存项目</translation>
    </message>
    <message>
        <source>Save Project as</source>
        <translation>项目另存为</translation>
    </message>
    <message>
        <source>Recent Project</source>
        <translation>最近打开的...</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Export Results</source>
        <translation>导出数据</translation>
    </message>
    <message>
        <source>Export Figure</source>
        <translation>导出图片</translation>
    </message>
    <message>
        <source>auto gc</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>New Table</source>
        <translation>新建表格</translation>
    </message>
    <message>
        <source>Open Table</source>
        <translation>打开表格</translation>
    </message>
    <message>
        <source>View Data</source>
        <translation>数据预览</translation>
    </message>
    <message>
        <source>Import Data</source>
        <translation>导入数据</translation>
    </message>
    <message>
        <source>Merge Result</source>
        <translation>合并结果</translation>
    </message>
    <message>
        <source>Custom Plot</source>
        <translation>自定义绘图</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>曲线图</translation>
    </message>
    <message>
        <source>Stacked Line Y offset</source>
        <translation>Y-offset 曲线图</translation>
    </message>
    <message>
        <source>Stack Plot</source>
        <translation>堆叠图</translation>
    </message>
    <message>
        <source>Stem Plot</source>
        <translation>支杆图</translation>
    </message>
    <message>
        <source>Pie</source>
        <translation>饼形图</translation>
    </message>
    <message>
        <source>Line twinxy</source>
        <translation>X/Y辅助轴曲线</translation>
    </message>
    <message>
        <source>Line shareX</source>
        <translation>共X轴曲线</translation>
    </message>
    <message>
        <source>Error Band</source>
        <translation>误差带图</translation>
    </message>
    <message>
        <source>Line + Hist</source>
        <translation>曲线图+直方图</translation>
    </message>
    <message>
        <source>Regression Plot</source>
        <translation>回归曲线图</translation>
    </message>
    <message>
        <source>Scatter</source>
        <translation>散点图</translation>
    </message>
    <message>
        <source>Scatter+Colormap+Bubble</source>
        <translation>彩色气泡散点图</translation>
    </message>
    <message>
        <source>Scatter + Label</source>
        <translation>标签散点图</translation>
    </message>
    <message>
        <source>Scatter + Histogram</source>
        <translation>散点图+直方图</translation>
    </message>
    <message>
        <source>Scatter+kde+Histogram</source>
        <translation>密度散点图+直方图</translation>
    </message>
    <message>
        <source>Scatter+ConfidenceEllipse</source>
        <translation>散点图+置信区间</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>柱状图</translation>
    </message>
    <message>
        <source>Bar</source>
        <translation>条形图</translation>
    </message>
    <message>
        <source>Stacked Column</source>
        <translation>堆叠柱状图</translation>
    </message>
    <message>
        <source>Stacked Bar</source>
        <translation>堆叠条形图</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>直方图</translation>
    </message>
    <message>
        <source>HistogramWeighted</source>
        <translation>加权直方图</translation>
    </message>
    <message>
        <source>Smoothdensity</source>
        <translation>核密度分布</translation>
    </message>
    <message>
        <source>Fiddlechart</source>
        <translation>小提琴图</translation>
    </message>
    <message>
        <source>Quartilechart</source>
        <translation>箱型图</translation>
    </message>
    <message>
        <source>Spikechart</source>
        <translation>事件图</translation>
    </message>
    <message>
        <source>hist frame</source>
        <translation>时间序列直方图</translation>
    </message>
    <message>
        <source>Hist2D</source>
        <translation>2D直方图</translation>
    </message>
    <message>
        <source>PcolorMesh</source>
        <translation>colormesh热力图</translation>
    </message>
    <message>
        <source>Heatmap</source>
        <translation>热图</translation>
    </message>
    <message>
        <source>Image show</source>
        <translation>显示图像</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>地形图</translation>
    </message>
    <message>
        <source>Contour fill</source>
        <translation>地形图(填充)</translation>
    </message>
    <message>
        <source>distributions</source>
        <translation>数据分布</translation>
    </message>
    <message>
        <source>SNS_fiddlechart</source>
        <translation>seaborn 小提琴图</translation>
    </message>
    <message>
        <source>PairPlot</source>
        <translation>两两关系图</translation>
    </message>
    <message>
        <source>psd plot</source>
        <translation>功率谱密度</translation>
    </message>
    <message>
        <source>Line 3D</source>
        <translation>3D曲线图</translation>
    </message>
    <message>
        <source>Scatter 3D</source>
        <translation>三维散点图</translation>
    </message>
    <message>
        <source>Wireframe 3D</source>
        <translation>3D 线框图</translation>
    </message>
    <message>
        <source>Surface 3D</source>
        <translation>3D 曲面图</translation>
    </message>
    <message>
        <source>Bar3D</source>
        <translation>3D 柱状图</translation>
    </message>
    <message>
        <source>Currve Fitting</source>
        <translation>拟合工具箱</translation>
    </message>
    <message>
        <source>Cluster</source>
        <translation>聚类工具箱</translation>
    </message>
    <message>
        <source>Vazizude ToolBox</source>
        <translation>纳米孔工具箱</translation>
    </message>
    <message>
        <source>Cascade Show</source>
        <translation>级联显示</translation>
    </message>
    <message>
        <source>TileSub Show</source>
        <translation>平铺显示</translation>
    </message>
    <message>
        <source>Minimized Show</source>
        <translation>最小化显示</translation>
    </message>
    <message>
        <source>Normal Show</source>
        <translation>窗口显示</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Set Plot Style</source>
        <translation>设置绘图风格</translation>
    </message>
    <message>
        <source>Open Test Model</source>
        <translation>打开内置模型</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>ImportFile</source>
        <translation>导入文件</translation>
    </message>
    <message>
        <source>Import Table</source>
        <translation>导入表格</translation>
    </message>
    <message>
        <source>View fitted Signal</source>
        <translation>预览拟合信号</translation>
    </message>
    <message>
        <source>Drop fitted Signal</source>
        <translation>删除拟合信号数据</translation>
    </message>
    <message>
        <source>To CSV</source>
        <translation>导出CSV</translation>
    </message>
    <message>
        <source>To Excel</source>
        <translation>导出Excel</translation>
    </message>
    <message>
        <source>To Matlab file</source>
        <translation>导出MatlabFile</translation>
    </message>
    <message>
        <source>To TvnTable</source>
        <translation>导出为TVN表格</translation>
    </message>
    <message>
        <source>Import TVNfig</source>
        <translation>导入TVN图片</translation>
    </message>
    <message>
        <source>Import Figure Folder</source>
        <translation>导入TVN图片文件夹</translation>
    </message>
    <message>
        <source>DeleteCurrent</source>
        <translation>删除当前项</translation>
    </message>
    <message>
        <source>DeleteChecked</source>
        <translation>删除选择项</translation>
    </message>
    <message>
        <source>DeleteAll</source>
        <translation>删除所有</translation>
    </message>
    <message>
        <source>DeleteFolder</source>
        <translation>删除文件夹</translation>
    </message>
    <message>
        <source>DeleteAllFolder</source>
        <translation>删除所有文件夹</translation>
    </message>
    <message>
        <source>ExpandAall</source>
        <translation>展开所有</translation>
    </message>
    <message>
        <source>CollapseAll</source>
        <translation>折叠所有</translation>
    </message>
    <message>
        <source>Export Table Folder</source>
        <translation>导出为TVN表格文件夹</translation>
    </message>
    <message>
        <source>Export Figure Folder</source>
        <translation>导出TVN图片文件夹</translation>
    </message>
    <message>
        <source>Export Data Folder</source>
        <translation>导出数据表格</translation>
    </message>
</context>
<context>
    <name>ManualAnalysis</name>
    <message>
        <source>Save Model</source>
        <translation>保存模型</translation>
    </message>
</context>
<context>
    <name>Joinform</name>
    <message>
        <source>Merge Sheet</source>
        <translation>合并工作表</translation>
    </message>
</context>
<context>
    <name>Vazizude Analysis</name>
    <message>
        <source>Open Model</source>
        <translation>打开模型</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRed</name>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Before IDMS, need run cutsignal first!</source>
        <translation>运行 IDMS 之前，需要先运行 cutsignal！</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRedUi</name>
    <message>
        <source>Load</source>
        <translation>加载</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>RawPlot</source>
        <translation>原始曲线</translation>
    </message>
    <message>
        <source>FitPlot</source>
        <translation>拟合曲线</translation>
    </message>
    <message>
        <source>autoscale</source>
        <translation>自动缩放</translation>
    </message>
    <message>
        <source>Analysis</source>
        <translation>分析</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>ShowCursor</source>
        <translation>显示游标</translation>
    </message>
    <message>
        <source>addsignal</source>
        <translation>添加信号</translation>
    </message>
    <message>
        <source>ResetAll</source>
        <translation>全部重置</translation>
    </message>
    <message>
        <source>ClearAll</source>
        <translation>全部清除</translation>
    </message>
    <message>
        <source>query</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Unmark</source>
        <translation>取消标记</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>ExportMS</source>
        <translation>导出标记信号</translation>
    </message>
    <message>
        <source>ExportRawData</source>
        <translation>导出原始数据</translation>
    </message>
    <message>
        <source>GPT</source>
        <translation>GPT</translation>
    </message>
    <message>
        <source>ShowIPY</source>
        <translation>控制台</translation>
    </message>
    <message>
        <source>InfoFig</source>
        <translation>信息图</translation>
    </message>
    <message>
        <source>Hist</source>
        <translation>直方图</translation>
    </message>
    <message>
        <source>STFT</source>
        <translation>短时傅里叶变换</translation>
    </message>
    <message>
        <source>PSD</source>
        <translation>功率谱</translation>
    </message>
    <message>
        <source>Superlets</source>
        <translation>超小波</translation>
    </message>
    <message>
        <source>rcplots</source>
        <translation>RC 图</translation>
    </message>
    <message>
        <source>del signal</source>
        <translation>删除信号</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Open Python file</source>
        <translation>打开 Python 文件</translation>
    </message>
    <message>
        <source>Export Result Table</source>
        <translation>导出结果表</translation>
    </message>
    <message>
        <source>Export Rawdata</source>
        <translation>导出原始数据</translation>
    </message>
    <message>
        <source>PSD Analysis Setup</source>
        <translation>功率谱分析设置</translation>
    </message>
    <message>
        <source>STFT Analysis Setup</source>
        <translation>短时傅里叶变换分析设置</translation>
    </message>
    <message>
        <source>Superlets Analysis Setup</source>
        <translation>超小波分析设置</translation>
    </message>
    <message>
        <source>RCplot Analysis Setup</source>
        <translation>递归图分析设置</translation>
    </message>
    <message>
        <source>GPT api config</source>
        <translation>GPT 接口配置</translation>
    </message>
</context>
<context>
    <name>Ledgerdesk</name>
    <message>
        <source>NewSheet</source>
        <translation>新建工作表</translation>
    </message>
    <message>
        <source>DelSheet</source>
        <translation>删除工作表</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>升序</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>降序</translation>
    </message>
    <message>
        <source>NewCol</source>
        <translation>插入列</translation>
    </message>
    <message>
        <source>DelCols</source>
        <translation>删除列</translation>
    </message>
    <message>
        <source>DelRows</source>
        <translation>删除行</translation>
    </message>
    <message>
        <source>DropNanRows</source>
        <translation>删除空值行</translation>
    </message>
    <message>
        <source>Eval</source>
        <translation>计算</translation>
    </message>
    <message>
        <source>Exprform</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>查找替换</translation>
    </message>
    <message>
        <source>AutoFill</source>
        <translation>自动填充</translation>
    </message>
    <message>
        <source>CopyData</source>
        <translation>复制数据</translation>
    </message>
    <message>
        <source>Patse</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Statics</source>
        <translation>统计</translation>
    </message>
    <message>
        <source>Normalization</source>
        <translation>归一化</translation>
    </message>
    <message>
        <source>Cov</source>
        <translation>协方差</translation>
    </message>
    <message>
        <source>Corr</source>
        <translation>相关系数</translation>
    </message>
    <message>
        <source>Statehopform</source>
        <translation>马尔可夫分组</translation>
    </message>
    <message>
        <source>Counts</source>
        <translation>计数</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>拆分</translation>
    </message>
    <message>
        <source>Pivot</source>
        <translation>透视</translation>
    </message>
    <message>
        <source>UnPivot</source>
        <translation>逆透视</translation>
    </message>
    <message>
        <source>Des</source>
        <translation>描述统计</translation>
    </message>
    <message>
        <source>OLSFit</source>
        <translation>最小二乘拟合</translation>
    </message>
    <message>
        <source>Addlog</source>
        <translation>添加日志</translation>
    </message>
    <message>
        <source>clearlog</source>
        <translation>清空日志</translation>
    </message>
    <message>
        <source>showlog</source>
        <translation>显示日志</translation>
    </message>
    <message>
        <source>exportlog</source>
        <translation>导出日志</translation>
    </message>
    <message>
        <source>copy sheet</source>
        <translation>复制工作表</translation>
    </message>
    <message>
        <source>transcope</source>
        <translation>转置</translation>
    </message>
    <message>
        <source>retitleform</source>
        <translation>重命名列</translation>
    </message>
    <message>
        <source>Concat</source>
        <translation>拼接</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>合并</translation>
    </message>
    <message>
        <source>DataSheet</source>
        <translation>生成工作表</translation>
    </message>
    <message>
        <source>TimeSum</source>
        <translation>时间求和</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Sheet</source>
        <translation>工作表</translation>
    </message>
    <message>
        <source>Set Label As</source>
        <translation>设置角色为</translation>
    </message>
    <message>
        <source>Set Type As</source>
        <translation>设置类型为</translation>
    </message>
    <message>
        <source>Data Query</source>
        <translation>数据查询</translation>
    </message>
    <message>
        <source>Data Eval</source>
        <translation>数据计算</translation>
    </message>
    <message>
        <source>Export TVNLog</source>
        <translation>导出日志</translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yerr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xerr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>weights</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PivotDialog</name>
    <message>
        <source>Pivot</source>
        <translation>透视</translation>
    </message>
</context>
<context>
    <name>Tarvena</name>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Updata</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>connection failed</source>
        <translation>网络连接失败！</translation>
    </message>
    <message>
        <source>The current version is the latest!</source>
        <translation>当前版本为最新版本！</translation>
    </message>
    <message>
        <source>Load Build in Test Model</source>
        <translation>打开内置模型</translation>
    </message>
    <message>
        <source>Load Project will delete current data, please confirm!)</source>
        <translation>载入新的模型将删除当前所有数据！</translation>
    </message>
    <message>
        <source>memory waring</source>
        <translation>内存警告</translation>
    </message>
    <message>
        <source>In progress Open Project ...</source>
        <translation>正在打开项目……</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>打开项目</translation>
    </message>
    <message>
        <source>Project Load success!</source>
        <translation>项目载入成功！</translation>
    </message>
    <message>
        <source>Save Project</source>
        <translation>保存项目</translation>
    </message>
    <message>
        <source>Project saving ......</source>
        <translation>正在保存项目……</translation>
    </message>
    <message>
        <source>Project saving finished</source>
        <translation>项目保存完成</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please set checked the Table needed merge!</source>
        <translation>请勾选需要合并的表格！</translation>
    </message>
    <message>
        <source>Cannot merge the selected files!</source>
        <translation>无法合并所选文件！</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Load Project</source>
        <translation>载入项目</translation>
    </message>
    <message>
        <source>Load Project will delete current data!)</source>
        <translation>载入项目将删除当前所有数据！</translation>
    </message>
    <message>
        <source>File load success!</source>
        <translation>文件载入成功！</translation>
    </message>
    <message>
        <source>File load Failed!</source>
        <translation>文件载入失败！</translation>
    </message>
    <message>
        <source>Not supportted data file format</source>
        <translation>不支持的数据文件格式</translation>
    </message>
    <message>
        <source>Save Data</source>
        <translation>保存数据</translation>
    </message>
    <message>
        <source>Save Table Folder</source>
        <translation>保存表格文件夹</translation>
    </message>
    <message>
        <source>Save Figure Folder</source>
        <translation>保存图片文件夹</translation>
    </message>
    <message>
        <source>Data export succeed!</source>
        <translation>数据导出成功！</translation>
    </message>
    <message>
        <source>Data folder export succeed!</source>
        <translation>数据文件夹导出成功！</translation>
    </message>
    <message>
        <source>Result Export Success!</source>
        <translation>结果导出成功！</translation>
    </message>
    <message>
        <source>Please set checked the result needed export!</source>
        <translation>请勾选需要导出的结果！</translation>
    </message>
    <message>
        <source>Path not exist</source>
        <translation>路径不存在</translation>
    </message>
    <message>
        <source>Figure Export Success!</source>
        <translation>图片导出成功！</translation>
    </message>
    <message>
        <source>Please set checked the figure needed export!</source>
        <translation>请勾选需要导出的图片！</translation>
    </message>
    <message>
        <source>Export Result</source>
        <translation>导出结果</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Open tvnfigure file</source>
        <translation>打开 TVN 图片文件</translation>
    </message>
    <message>
        <source>Open tvnfigure Folder</source>
        <translation>打开 TVN 图片文件夹</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>Tracewindow</name>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>PSD</source>
        <translation>功率谱</translation>
    </message>
    <message>
        <source>to Table</source>
        <translation>导出到表格</translation>
    </message>
    <message>
        <source>ToMatFile</source>
        <translation>导出MAT文件</translation>
    </message>
    <message>
        <source>Detrend</source>
        <translation>去趋势</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>信号反转</translation>
    </message>
    <message>
        <source>Hist</source>
        <translation>全点直方图</translation>
    </message>
    <message>
        <source>I-V</source>
        <translation>I-V曲线</translation>
    </message>
    <message>
        <source>dropdata</source>
        <translation>删除数据</translation>
    </message>
    <message>
        <source>concat</source>
        <translation>合并扫描</translation>
    </message>
    <message>
        <source>extend Cursors</source>
        <translation>游标铺满视图</translation>
    </message>
    <message>
        <source>Bring Cursors</source>
        <translation>召回游标</translation>
    </message>
    <message>
        <source>Bring Cursor1</source>
        <translation>召回游标1</translation>
    </message>
    <message>
        <source>Bring Cursor2</source>
        <translation>召回游标2</translation>
    </message>
    <message>
        <source>autoscale</source>
        <translation>自动缩放</translation>
    </message>
    <message>
        <source>showtrace</source>
        <translation>显示轨迹</translation>
    </message>
    <message>
        <source>Vazizude</source>
        <translation>Vazizude</translation>
    </message>
    <message>
        <source>denoise</source>
        <translation>降噪</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>滤波</translation>
    </message>
    <message>
        <source>Baseline</source>
        <translation>基线</translation>
    </message>
    <message>
        <source>eval</source>
        <translation>表达式计算</translation>
    </message>
    <message>
        <source>superlets</source>
        <translation>超小波时频</translation>
    </message>
    <message>
        <source>raridovuvuzured </source>
        <translation>raridovuvuzured </translation>
    </message>
    <message>
        <source>ToMusic </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tracebench</name>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Export data in curose</source>
        <translation>导出游标间数据</translation>
    </message>
    <message>
        <source>Save music file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Sheettoolbox</name>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
    <message>
        <source>Eval</source>
        <translation>计算</translation>
    </message>
</context>
<context>
    <name>Camerawindow</name>
    <message>
        <source>Extract Spectrum</source>
        <translation>提取光谱</translation>
    </message>
</context>
<context>
    <name>Ui_DialogExportTB</name>
    <message>
        <source>Save Table</source>
        <translation>保存表格</translation>
    </message>
</context>
<context>
    <name>UnPivotDialog</name>
    <message>
        <source>UnPivot</source>
        <translation>逆透视</translation>
    </message>
</context>
</TS>
