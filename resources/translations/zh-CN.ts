<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
    <message>
        <source>The project tree</source>
        <translation>项目树</translation>
    </message>
    <message>
        <source>Project tree</source>
        <translation>项目树</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Preprocessing</source>
        <translation>预处理</translation>
    </message>
    <message>
        <source>Wavelets</source>
        <translation>小波</translation>
    </message>
    <message>
        <source>Savgol_filter</source>
        <translation>Savgol 滤波</translation>
    </message>
    <message>
        <source>LowPass Filter</source>
        <translation>低通滤波</translation>
    </message>
    <message>
        <source>Resampling</source>
        <translation>重采样</translation>
    </message>
    <message>
        <source>polyorder</source>
        <translation>多项式阶数</translation>
    </message>
    <message>
        <source>window_length</source>
        <translation>窗口长度</translation>
    </message>
    <message>
        <source>General Setup</source>
        <translation>常规设置</translation>
    </message>
    <message>
        <source>Threhold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>fluctuation2</source>
        <translation>波动2</translation>
    </message>
    <message>
        <source>fluctuation</source>
        <translation>波动</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Baseline</source>
        <translation>基线</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Downward</source>
        <translation>向下</translation>
    </message>
    <message>
        <source>Upward</source>
        <translation>向上</translation>
    </message>
    <message>
        <source>ignore time less/ms:</source>
        <translation>忽略短于(ms)：</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>StopDiff</source>
        <translation>终止差值</translation>
    </message>
    <message>
        <source>BaseLineNum</source>
        <translation>基线点数</translation>
    </message>
    <message>
        <source>ClusterNum</source>
        <translation>聚类数</translation>
    </message>
    <message>
        <source>Kernel Size</source>
        <translation>核大小</translation>
    </message>
    <message>
        <source>StopNum</source>
        <translation>终止点数</translation>
    </message>
    <message>
        <source>sigma</source>
        <translation>sigma</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRedUi</name>
    <message>
        <source>Export Result Table</source>
        <translation>导出结果表</translation>
    </message>
    <message>
        <source>Export Rawdata</source>
        <translation>导出原始数据</translation>
    </message>
    <message>
        <source>Open Python file</source>
        <translation>打开 Python 文件</translation>
    </message>
    <message>
        <source>GPTCoder</source>
        <translation>GPT 助手</translation>
    </message>
    <message>
        <source>IPYConsole</source>
        <translation>IPython 控制台</translation>
    </message>
</context>
<context>
    <name>Dialog_Superlets</name>
    <message>
        <source>Data setup</source>
        <translation>数据设置</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>图形</translation>
    </message>
    <message>
        <source>Result Data</source>
        <translation>结果数据</translation>
    </message>
    <message>
        <source>path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>parm setup</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Current Signal</source>
        <translation>当前信号</translation>
    </message>
    <message>
        <source>All Signal</source>
        <translation>全部信号</translation>
    </message>
    <message>
        <source>CurrentFiltered</source>
        <translation>当前筛选</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已勾选</translation>
    </message>
    <message>
        <source>Marked Signal</source>
        <translation>已标记信号</translation>
    </message>
    <message>
        <source>detrend</source>
        <translation>去趋势</translation>
    </message>
</context>
<context>
    <name>DialogSTFT</name>
    <message>
        <source>Data setup</source>
        <translation>数据设置</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>图形</translation>
    </message>
    <message>
        <source>Result Data</source>
        <translation>结果数据</translation>
    </message>
    <message>
        <source>path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>parm setup</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Current Signal</source>
        <translation>当前信号</translation>
    </message>
    <message>
        <source>All Signal</source>
        <translation>全部信号</translation>
    </message>
    <message>
        <source>CurrentFiltered</source>
        <translation>当前筛选</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已勾选</translation>
    </message>
    <message>
        <source>Marked Signal</source>
        <translation>已标记信号</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗函数</translation>
    </message>
    <message>
        <source>detrend</source>
        <translation>去趋势</translation>
    </message>
    <message>
        <source>Scalling</source>
        <translation>缩放方式</translation>
    </message>
</context>
<context>
    <name>Dialogrcplot</name>
    <message>
        <source>Data setup</source>
        <translation>数据设置</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>图形</translation>
    </message>
    <message>
        <source>Result Data</source>
        <translation>结果数据</translation>
    </message>
    <message>
        <source>path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>parm setup</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Current Signal</source>
        <translation>当前信号</translation>
    </message>
    <message>
        <source>All Signal</source>
        <translation>全部信号</translation>
    </message>
    <message>
        <source>CurrentFiltered</source>
        <translation>当前筛选</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已勾选</translation>
    </message>
    <message>
        <source>Marked Signal</source>
        <translation>已标记信号</translation>
    </message>
    <message>
        <source>pixel</source>
        <translation>像素</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Data setup</source>
        <translation>数据设置</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>图形</translation>
    </message>
    <message>
        <source>Result Data</source>
        <translation>结果数据</translation>
    </message>
    <message>
        <source>path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>parm setup</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Current Signal</source>
        <translation>当前信号</translation>
    </message>
    <message>
        <source>All Signal</source>
        <translation>全部信号</translation>
    </message>
    <message>
        <source>CurrentFiltered</source>
        <translation>当前筛选</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已勾选</translation>
    </message>
    <message>
        <source>Marked Signal</source>
        <translation>已标记信号</translation>
    </message>
    <message>
        <source>Scalling</source>
        <translation>缩放方式</translation>
    </message>
</context>
<context>
    <name>DialogExportTB</name>
    <message>
        <source>Target:</source>
        <translation>目标：</translation>
    </message>
    <message>
        <source>To Tarvena</source>
        <translation>导入 Tarvena</translation>
    </message>
    <message>
        <source>To File</source>
        <translation>保存到文件</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>路径：</translation>
    </message>
    <message>
        <source>All Signal</source>
        <translation>全部信号</translation>
    </message>
    <message>
        <source>CurrentFiltered</source>
        <translation>当前筛选</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已勾选</translation>
    </message>
    <message>
        <source>Marked Signal</source>
        <translation>已标记信号</translation>
    </message>
</context>
<context>
    <name>DialogExportRawdata</name>
    <message>
        <source>Data source:</source>
        <translation>数据来源：</translation>
    </message>
    <message>
        <source>Time data？</source>
        <translation>时间数据？</translation>
    </message>
    <message>
        <source>Raw Data？</source>
        <translation>原始数据？</translation>
    </message>
    <message>
        <source>Fit Data？</source>
        <translation>拟合数据？</translation>
    </message>
    <message>
        <source>Save Type:</source>
        <translation>保存方式：</translation>
    </message>
    <message>
        <source>Single File</source>
        <translation>单个文件</translation>
    </message>
    <message>
        <source>Separate Files</source>
        <translation>分开的文件</translation>
    </message>
    <message>
        <source>Input:</source>
        <translation>输入：</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>路径：</translation>
    </message>
    <message>
        <source>Filename:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>文件类型</translation>
    </message>
    <message>
        <source>Plot</source>
        <translation>绘图</translation>
    </message>
    <message>
        <source>All Signal</source>
        <translation>全部信号</translation>
    </message>
    <message>
        <source>CurrentFiltered</source>
        <translation>当前筛选</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已勾选</translation>
    </message>
    <message>
        <source>Marked Signal</source>
        <translation>已标记信号</translation>
    </message>
</context>
<context>
    <name>tvn::toolboxdlg::optionboxes::SpectralDialog</name>
    <message>
        <source>%1 must be a whole number from %2 to %3 (got &apos;%4&apos;).</source>
        <translation>%1 必须是 %2 到 %3 之间的整数（输入为 &apos;%4&apos;）。</translation>
    </message>
</context>
<context>
    <name>tvn::toolboxdlg::optionboxes::SuperletswholefigtreeerDialog</name>
    <message>
        <source>order_min (%1) must not exceed order_max (%2).</source>
        <translation>order_min (%1) 不能大于 order_max (%2)。</translation>
    </message>
</context>
<context>
    <name>tvn::toolboxdlg::optionboxes::Exprformdailog</name>
    <message>
        <source>The query is longer than %1 characters.</source>
        <translation>查询超过 %1 个字符。</translation>
    </message>
    <message>
        <source>A query compares values; use == to test for equality.</source>
        <translation>查询用于比较值；判断相等请用 ==。</translation>
    </message>
</context>
<context>
    <name>tvn::toolboxdlg::optionboxes::ExportRawdataDialog</name>
    <message>
        <source>Raw data cannot be written as %1 files; choose %2.</source>
        <translation>原始数据不能写成 %1 文件；请选择 %2。</translation>
    </message>
</context>
<context>
    <name>ToolboxDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
要替换它吗？</translation>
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
    <name>Fig2DCore</name>
    <message>
        <source>Canvas</source>
        <translation>画布</translation>
    </message>
</context>
<context>
    <name>tvn::toolboxdlg::Extractdialog</name>
    <message>
        <source>Data Range</source>
        <translation>数据范围</translation>
    </message>
    <message>
        <source>In Cursor</source>
        <translation>光标之间</translation>
    </message>
    <message>
        <source>Full Trace</source>
        <translation>整条曲线</translation>
    </message>
</context>
<context>
    <name>Shellframe</name>
    <message>
        <source>This chart kind has no drawing in this version of Tarvena.</source>
        <translation>此版本的 Tarvena 中没有这种图表。</translation>
    </message>
</context>
<context>
    <name>ExtractionNotes</name>
    <message>
        <source>%1 of %2 step fits did not converge.</source>
        <translation>%2 个阶跃拟合中有 %1 个未收敛。</translation>
    </message>
    <message>
        <source>%1 of %2 step fits rise too slowly for their dwell: their depth is the level the fit reaches within the event.</source>
        <translation>%2 个阶跃拟合中有 %1 个的上升相对驻留时间过慢：其深度取拟合曲线在事件内达到的水平。</translation>
    </message>
    <message>
        <source>%1 events have a baseline within its own noise of zero: their I_I0 and DeltaI_I0 are kept but mean little.</source>
        <translation>%1 个事件的基线在其自身噪声范围内接近零：其 I_I0 和 DeltaI_I0 予以保留，但意义不大。</translation>
    </message>
</context>
<context>
    <name>Tracebench</name>
    <message>
        <source>The superlet map of %1 samples needs %2 MB of memory, more than this machine has (%3 MB). Put the cursors closer together.</source>
        <translation>%1 个采样点的超小波时频图需要 %2 MB 内存，超过本机的 %3 MB。请把两个游标靠近一些。</translation>
    </message>
    <message>
        <source>Computing the superlet map ...</source>
        <translation>正在计算超小波时频图……</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>superlets</source>
        <translation>超小波时频</translation>
    </message>
    <message>
        <source>Save music file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tracewindow</name>
    <message>
        <source>ToMusic </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tracewindow</name>
    <message>
        <source>idle</source>
        <translation>空闲</translation>
    </message>
</context>
<context>
    <name>Tarvena</name>
    <message>
        <source>the project was not saved: %1 was left as it was</source>
        <translation>项目未保存：%1 保持原样</translation>
    </message>
    <message>
        <source>%1 was changed by another program since this window opened or saved it.
Yes overwrites it with this project, No saves this project under another name, Cancel saves nothing.</source>
        <translation>%1 在本窗口打开或保存之后已被其他程序修改。
“是”用本项目覆盖它，“否”将本项目另存为其他名称，“取消”不保存。</translation>
    </message>
    <message>
        <source>Project not saved</source>
        <translation>项目未保存</translation>
    </message>
    <message>
        <source>%1 has changes that are not saved.
Save saves the project and closes the window, Discard closes it without saving, Cancel keeps it open.</source>
        <translation>%1 有尚未保存的修改。
“保存”保存项目并关闭窗口，“放弃”不保存直接关闭，“取消”保持窗口打开。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete the folder %1 and everything in it?</source>
        <translation>删除文件夹 %1 及其中的全部内容？</translation>
    </message>
    <message>
        <source>Delete every folder of the project and everything in them?</source>
        <translation>删除项目的所有文件夹及其中的全部内容？</translation>
    </message>
    <message>
        <source>Delete these %1 items?</source>
        <translation>删除这 %1 项？</translation>
    </message>
    <message>
        <source>Waiting for another save of %1 to end ...</source>
        <translation>正在等待 %1 的另一次保存结束……</translation>
    </message>
    <message>
        <source>process %1 (%2) of this computer, which is running</source>
        <translation>本机的进程 %1（%2），正在运行</translation>
    </message>
    <message>
        <source>process %1 (%2) of the computer %3, which cannot be checked from here</source>
        <translation>计算机 %3 上的进程 %1（%2），无法从本机确认它是否仍在运行</translation>
    </message>
    <message>
        <source>nobody (it is a folder, not a lock file)</source>
        <translation>无人（它是一个文件夹，不是锁文件）</translation>
    </message>
    <message>
        <source>process %1 (%2), which is not running</source>
        <translation>进程 %1（%2），已不在运行</translation>
    </message>
    <message>
        <source>nobody (the lock file is empty or unreadable)</source>
        <translation>无人（锁文件为空或无法读取）</translation>
    </message>
    <message>
        <source>Break the lock</source>
        <translation>解除锁定</translation>
    </message>
    <message>
        <source>%1 was imported with changes:</source>
        <translation>%1 已导入，但有以下改动：</translation>
    </message>
    <message>
        <source>the sheet &quot;%1&quot; is imported as &quot;%2&quot;: a sheet name cannot hold / \ , : * ? [ ] &quot; &lt; &gt; | or control characters</source>
        <translation>工作表“%1”以“%2”导入：工作表名称不能包含 / \ , : * ? [ ] &quot; &lt; &gt; | 或控制字符</translation>
    </message>
    <message>
        <source>%1: the complex numbers are imported as texts such as &quot;%2&quot;; they cannot be computed with</source>
        <translation>%1：复数以“%2”这样的文本导入，无法参与计算</translation>
    </message>
    <message>
        <source>recordings</source>
        <translation>记录数据</translation>
    </message>
    <message>
        <source>workbooks</source>
        <translation>工作簿</translation>
    </message>
    <message>
        <source>figures</source>
        <translation>图表</translation>
    </message>
    <message>
        <source>folder %1, %2: %3</source>
        <translation>文件夹 %1，%2：%3</translation>
    </message>
    <message>
        <source>folder %1: its %2 (%3) were not loaded: %4</source>
        <translation>文件夹 %1：其中的%2（%3）未能载入：%4</translation>
    </message>
    <message>
        <source>folder %1: %2 could not be kept: %3</source>
        <translation>文件夹 %1：%2 无法保留：%3</translation>
    </message>
    <message>
        <source>%1 of the file is not a readable folder and was not loaded: %2</source>
        <translation>文件中的 %1 不是可读取的文件夹，未载入：%2</translation>
    </message>
    <message>
        <source>%1 could not be opened (%2); saving over it replaces what it holds:</source>
        <translation>%1 未能打开（%2）；保存到该文件会替换其中的内容：</translation>
    </message>
    <message>
        <source>%1 bytes, an archive of %2 members: %3</source>
        <translation>%1 字节，含 %2 个成员的压缩包：%3</translation>
    </message>
    <message>
        <source>%1 bytes that cannot be read as an archive</source>
        <translation>%1 字节，无法作为压缩包读取</translation>
    </message>
    <message>
        <source>The lock file %1 is held by %2.</source>
        <translation>锁文件 %1 的持有者：%2。</translation>
    </message>
    <message>
        <source>The lock file %1 could not be removed; remove it to save.</source>
        <translation>无法删除锁文件 %1；请删除它后再保存。</translation>
    </message>
    <message>
        <source>The settings file cannot be used, so the settings of this session will not be kept:</source>
        <translation>无法使用设置文件，本次运行的设置将不会被保存：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>This project was read from %1 in part; saving over it loses what was not loaded:</source>
        <translation>本项目仅部分读取自 %1；覆盖保存将丢失未载入的内容：</translation>
    </message>
    <message>
        <source>Replace it all the same?</source>
        <translation>仍然覆盖吗？</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>……另有 %1 条</translation>
    </message>
    <message>
        <source>%1 was read in part:</source>
        <translation>%1 仅部分读取：</translation>
    </message>
    <message>
        <source>%1 was not read:</source>
        <translation>%1 未能读取：</translation>
    </message>
    <message>
        <source>%1 MB done</source>
        <translation>已完成 %1 MB</translation>
    </message>
    <message>
        <source>Saving %1</source>
        <translation>正在保存 %1</translation>
    </message>
    <message>
        <source>Opening %1</source>
        <translation>正在打开 %1</translation>
    </message>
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
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>%1 is not available in this version of Tarvena.</source>
        <translation>此版本的 Tarvena 中没有%1。</translation>
    </message>
    <message>
        <source>The console</source>
        <translation>控制台</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>memory waring</source>
        <translation>内存警告</translation>
    </message>
    <message>
        <source>Please confirm the file have saved!</source>
        <translation>请确认文件已保存！</translation>
    </message>
    <message>
        <source>Export Result</source>
        <translation>导出结果</translation>
    </message>
    <message>
        <source>The chart window</source>
        <translation>图表窗口</translation>
    </message>
    <message>
        <source>The spectrum chart window</source>
        <translation>频谱图窗口</translation>
    </message>
    <message>
        <source>The three-dimensional chart window</source>
        <translation>三维图窗口</translation>
    </message>
    <message>
        <source>Curve fitting</source>
        <translation>曲线拟合</translation>
    </message>
    <message>
        <source>Clustering</source>
        <translation>聚类</translation>
    </message>
    <message>
        <source>The nanopore toolbox</source>
        <translation>纳米孔工具箱</translation>
    </message>
    <message>
        <source>The fitted-signal view</source>
        <translation>拟合信号视图</translation>
    </message>
    <message>
        <source>Result Export Success!</source>
        <translation>结果导出成功！</translation>
    </message>
    <message>
        <source>Excel allows sheet names of at most 31 characters; these sheets were written under shorter names:</source>
        <translation>Excel 的工作表名称最多 31 个字符；以下工作表以较短的名称写入：</translation>
    </message>
    <message>
        <source>Please set checked the result needed export!</source>
        <translation>请勾选需要导出的结果！</translation>
    </message>
    <message>
        <source>The figure export dialog</source>
        <translation>图片导出对话框</translation>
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
        <source>Please set checked the Table needed merge!</source>
        <translation>请勾选需要合并的表格！</translation>
    </message>
    <message>
        <source>Cannot merge the selected files!</source>
        <translation>无法合并所选文件！</translation>
    </message>
    <message>
        <source>Some figures could not be restored</source>
        <translation>部分图片无法恢复</translation>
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
        <source>File load Failed!</source>
        <translation>文件载入失败！</translation>
    </message>
    <message>
        <source>Not supportted data file format</source>
        <translation>不支持的数据文件格式</translation>
    </message>
    <message>
        <source>error:</source>
        <translation>错误：</translation>
    </message>
    <message>
        <source>File load success!</source>
        <translation>文件载入成功！</translation>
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
        <source>Project Load failed!</source>
        <translation>项目载入失败！</translation>
    </message>
    <message>
        <source>Project Load success!</source>
        <translation>项目载入成功！</translation>
    </message>
    <message>
        <source>These figures cannot be drawn; each keeps what was stored and is saved with the project:</source>
        <translation>以下图表无法绘制；每个图表保留其存储的内容，并随项目保存：</translation>
    </message>
    <message>
        <source>Project loaded in part; save it under a new name</source>
        <translation>项目仅部分载入；请另存为新文件</translation>
    </message>
    <message>
        <source>Project saving failed</source>
        <translation>项目保存失败</translation>
    </message>
    <message>
        <source>These items cannot be shown by this version; they are kept and saved with the project:</source>
        <translation>以下项目无法在此版本中显示；它们被保留，并随项目一起保存：</translation>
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
        <source>The sheet window</source>
        <translation>表格窗口</translation>
    </message>
    <message>
        <source>The recording view</source>
        <translation>记录视图</translation>
    </message>
    <message>
        <source>The camera view</source>
        <translation>相机数据视图</translation>
    </message>
    <message>
        <source>%1: a customized table has no event model to merge by.</source>
        <translation>%1：自定义表格没有可用于合并的事件模型。</translation>
    </message>
    <message>
        <source>The checked tables come from different models: %1.</source>
        <translation>所选表格来自不同的模型：%1。</translation>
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
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Please confirm the file have saved!</source>
        <translation>请确认文件已保存！</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Reference Sheet</source>
        <translation>参考表</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Wait operation</source>
        <translation>请稍候</translation>
    </message>
</context>
<context>
    <name>DialogAbout</name>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>Python: %1</source>
        <translation>Python：%1</translation>
    </message>
    <message>
        <source>About Tarvena</source>
        <translation>关于 Tarvena</translation>
    </message>
    <message>
        <source>Tarvena, the nanopore workbench</source>
        <translation>Tarvena 纳米孔数据工作台</translation>
    </message>
    <message>
        <source>Figure engine:</source>
        <translation>绘图引擎：</translation>
    </message>
    <message>
        <source>Qt:</source>
        <translation>Qt：</translation>
    </message>
    <message>
        <source>Data frame:</source>
        <translation>数据表：</translation>
    </message>
    <message>
        <source>Linear algebra (Eigen):</source>
        <translation>线性代数 (Eigen)：</translation>
    </message>
    <message>
        <source>Clustering:</source>
        <translation>聚类：</translation>
    </message>
    <message>
        <source>Fourier transforms (FFTW):</source>
        <translation>傅里叶变换 (FFTW)：</translation>
    </message>
</context>
<context>
    <name>Form_imwia</name>
    <message>
        <source>Form</source>
        <translation>文本导入</translation>
    </message>
    <message>
        <source>FilePath</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>Raw Text</source>
        <translation>原始文本</translation>
    </message>
    <message>
        <source>Column separator:</source>
        <translation>列分隔符：</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>制表符</translation>
    </message>
    <message>
        <source>Whitespace</source>
        <translation>空白</translation>
    </message>
    <message>
        <source>other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>Row separator:</source>
        <translation>行分隔符：</translation>
    </message>
    <message>
        <source>EOL</source>
        <translation>行尾</translation>
    </message>
    <message>
        <source>;</source>
        <translation>;</translation>
    </message>
    <message>
        <source>Additional options</source>
        <translation>其他选项</translation>
    </message>
    <message>
        <source>skipRow:</source>
        <translation>跳过开头行：</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>skipFooter</source>
        <translation>跳过末尾行</translation>
    </message>
    <message>
        <source>header:</source>
        <translation>表头行：</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>注释符：</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>Transpose</source>
        <translation>转置</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>tvn::iodispatch::ImportWizard</name>
    <message>
        <source>Import Text</source>
        <translation>导入文本</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>&amp;Yes</source>
        <translation>是(&amp;Y)</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>否(&amp;N)</translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation>全部是(&amp;A)</translation>
    </message>
    <message>
        <source>N&amp;o to All</source>
        <translation>全部否(&amp;O)</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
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
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>TracePlot</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>AddEmptysheetcommand</name>
    <message>
        <source>new sheet</source>
        <translation>新建表</translation>
    </message>
</context>
<context>
    <name>copysheet</name>
    <message>
        <source>copy sheet</source>
        <translation>复制表</translation>
    </message>
</context>
<context>
    <name>Updatesheetnamecommand</name>
    <message>
        <source>sheet rename</source>
        <translation>重命名表</translation>
    </message>
    <message>
        <source>A sheet named &quot;%1&quot; exists already.</source>
        <translation>已有名为“%1”的表。</translation>
    </message>
    <message>
        <source>The sheet &quot;%1&quot; holds an analysis result and keeps its name.</source>
        <translation>表“%1”存放分析结果，不能改名。</translation>
    </message>
</context>
<context>
    <name>Deletesheetcommand</name>
    <message>
        <source>delete sheet</source>
        <translation>删除表</translation>
    </message>
</context>
<context>
    <name>Edittablevaluecommand</name>
    <message>
        <source>Edit Cell</source>
        <translation>编辑单元格</translation>
    </message>
</context>
<context>
    <name>DeleteRowscommand</name>
    <message>
        <source>Delete rows</source>
        <translation>删除行</translation>
    </message>
</context>
<context>
    <name>Deletenanrowscommand</name>
    <message>
        <source>Drop NaN rows</source>
        <translation>删除含空值的行</translation>
    </message>
</context>
<context>
    <name>Seekswapformcommand</name>
    <message>
        <source>Find and replace</source>
        <translation>查找替换</translation>
    </message>
</context>
<context>
    <name>Dataevalcommand</name>
    <message>
        <source>Data Eval</source>
        <translation>数据计算</translation>
    </message>
</context>
<context>
    <name>DeleteColumnscommand</name>
    <message>
        <source>Delete columns</source>
        <translation>删除列</translation>
    </message>
</context>
<context>
    <name>Autofillcommand</name>
    <message>
        <source>Auto fill</source>
        <translation>自动填充</translation>
    </message>
</context>
<context>
    <name>Retitleformcommand</name>
    <message>
        <source>Rename columns</source>
        <translation>重命名列</translation>
    </message>
</context>
<context>
    <name>Pastecommand</name>
    <message>
        <source>paste</source>
        <translation>粘贴</translation>
    </message>
</context>
<context>
    <name>InsertColumncommand</name>
    <message>
        <source>Insert columns</source>
        <translation>插入列</translation>
    </message>
</context>
<context>
    <name>SplitColumncommand</name>
    <message>
        <source>Insert columns</source>
        <translation>插入列</translation>
    </message>
    <message>
        <source>No value of the column holds the separator &quot;%1&quot;: there is nothing to split.</source>
        <translation>该列没有任何值含有分隔符“%1”：无可拆分。</translation>
    </message>
</context>
<context>
    <name>Statehopformcommand</name>
    <message>
        <source>Statehopform</source>
        <translation>状态分组</translation>
    </message>
</context>
<context>
    <name>SMOLScommand</name>
    <message>
        <source>OLS fit</source>
        <translation>最小二乘拟合</translation>
    </message>
</context>
<context>
    <name>Sortbycolumncommand</name>
    <message>
        <source>Sort by column</source>
        <translation>按列排序</translation>
    </message>
</context>
<context>
    <name>Movecolumncommand</name>
    <message>
        <source>Move columns</source>
        <translation>移动列</translation>
    </message>
</context>
<context>
    <name>Setaslabelcommand</name>
    <message>
        <source>Update Label</source>
        <translation>更新标签</translation>
    </message>
</context>
<context>
    <name>Updatetypecommand</name>
    <message>
        <source>Update Type</source>
        <translation>更新类型</translation>
    </message>
</context>
<context>
    <name>Settypeascommand</name>
    <message>
        <source>Update Type</source>
        <translation>更新类型</translation>
    </message>
</context>
<context>
    <name>StandNormcommand</name>
    <message>
        <source>Normalization</source>
        <translation>归一化</translation>
    </message>
</context>
<context>
    <name>Exprformcommand</name>
    <message>
        <source>Data query</source>
        <translation>数据查询</translation>
    </message>
</context>
<context>
    <name>Pivotcommand</name>
    <message>
        <source>Pivot</source>
        <translation>数据透视</translation>
    </message>
</context>
<context>
    <name>ValueCountcommand</name>
    <message>
        <source>Value Count</source>
        <translation>值计数</translation>
    </message>
</context>
<context>
    <name>UnPivotcommand</name>
    <message>
        <source>UnPivot</source>
        <translation>逆透视</translation>
    </message>
</context>
<context>
    <name>TimeSumcommand</name>
    <message>
        <source>timesum</source>
        <translation>时间求和</translation>
    </message>
</context>
<context>
    <name>Transcopecommand</name>
    <message>
        <source>transpose</source>
        <translation>转置</translation>
    </message>
    <message>
        <source>A sheet of %1 rows cannot be transposed: a sheet holds at most %2 columns.</source>
        <translation>%1 行的表无法转置：一张表最多只能有 %2 列。</translation>
    </message>
</context>
<context>
    <name>AddDataSheet</name>
    <message>
        <source>add data</source>
        <translation>添加数据</translation>
    </message>
</context>
<context>
    <name>Addsheetwithallinfocommand</name>
    <message>
        <source>add sheet</source>
        <translation>添加表</translation>
    </message>
</context>
<context>
    <name>Addnewsheetfromclustercommand</name>
    <message>
        <source>add cluster sheet</source>
        <translation>添加聚类表</translation>
    </message>
</context>
<context>
    <name>Addcurvefitsheetcommand</name>
    <message>
        <source>add fit sheet</source>
        <translation>添加拟合表</translation>
    </message>
</context>
<context>
    <name>Covcommand</name>
    <message>
        <source>covariance</source>
        <translation>协方差</translation>
    </message>
</context>
<context>
    <name>Concatcommand</name>
    <message>
        <source>Concat</source>
        <translation>拼接</translation>
    </message>
</context>
<context>
    <name>Mergecommand</name>
    <message>
        <source>Merge</source>
        <translation>合并</translation>
    </message>
</context>
<context>
    <name>tvn::console::QtConsoleWidget</name>
    <message>
        <source>Restarting the kernel...</source>
        <translation>正在重启内核...</translation>
    </message>
    <message>
        <source>The running code is inside a long call and stops when that call returns.</source>
        <translation>正在运行的代码处于一个耗时调用中，该调用返回后才会停止。</translation>
    </message>
</context>
<context>
    <name>tvn::console</name>
    <message>
        <source>The Python interpreter could not start: %1</source>
        <translation>Python 解释器无法启动：%1</translation>
    </message>
    <message>
        <source>The console needs the Python package %1, which is not installed (%2).</source>
        <translation>控制台需要 Python 包 %1，但它尚未安装（%2）。</translation>
    </message>
    <message>
        <source>The console could not start: %1</source>
        <translation>控制台无法启动：%1</translation>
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
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>There is no data in view.</source>
        <translation>当前没有可显示的数据。</translation>
    </message>
    <message>
        <source>Reset discards the processing done since the recording was opened (filters, baseline correction and every other change), here and in the project. Reset the recording?</source>
        <translation>重置将丢弃自打开记录以来所做的处理（滤波、基线校正及其他所有更改），本窗口和项目中都将丢弃。要重置该记录吗？</translation>
    </message>
    <message>
        <source>%1 is not available in this build.</source>
        <translation>此版本中%1不可用。</translation>
    </message>
</context>
<context>
    <name>TracePlotWidget</name>
    <message>
        <source>Copy To Ai</source>
        <translation>复制为矢量图</translation>
    </message>
    <message>
        <source>Copy as Bitmap</source>
        <translation>复制为位图</translation>
    </message>
    <message>
        <source>There is no trace to draw.</source>
        <translation>没有可绘制的轨迹。</translation>
    </message>
</context>
<context>
    <name>tvn::console::ConsoleFigureWindow</name>
    <message>
        <source>Save the figure...</source>
        <translation>保存图像...</translation>
    </message>
    <message>
        <source>Save the figure</source>
        <translation>保存图像</translation>
    </message>
    <message>
        <source>Pictures (*.png *.svg *.pdf)</source>
        <translation>图片 (*.png *.svg *.pdf)</translation>
    </message>
</context>
<context>
    <name>Camerawindow</name>
    <message>
        <source>Extract Spectrum</source>
        <translation>提取光谱</translation>
    </message>
    <message>
        <source>The camera data hold no frames.</source>
        <translation>该相机数据没有帧。</translation>
    </message>
    <message>
        <source>The first frame holds no regions.</source>
        <translation>第一帧没有区域。</translation>
    </message>
    <message>
        <source>Frame %1 has no region %2.</source>
        <translation>帧 %1 没有区域 %2。</translation>
    </message>
    <message>
        <source>No region is shown.</source>
        <translation>没有显示区域。</translation>
    </message>
    <message>
        <source>The Raman shift needs a laser wavelength above 0 nm.</source>
        <translation>拉曼位移需要大于 0 nm 的激光波长。</translation>
    </message>
    <message>
        <source>No region of interest is drawn.</source>
        <translation>没有绘制感兴趣区域。</translation>
    </message>
    <message>
        <source>Remove background needs the reference region (rfROI).</source>
        <translation>去除背景需要参考区域（rfROI）。</translation>
    </message>
    <message>
        <source>No frame holds the region %1 at the shown size.</source>
        <translation>没有帧包含与当前尺寸相同的区域 %1。</translation>
    </message>
    <message>
        <source>The region has no wavelengths to convert.</source>
        <translation>该区域没有可转换的波长。</translation>
    </message>
    <message>
        <source>The spectrum was handed to the project&apos;s tables.</source>
        <translation>光谱已送至项目的表格。</translation>
    </message>
    <message>
        <source>idle</source>
        <translation>空闲</translation>
    </message>
</context>
<context>
    <name>Imageview</name>
    <message>
        <source>The region holds no 2-D image.</source>
        <translation>该区域没有二维图像。</translation>
    </message>
    <message>
        <source>The region has no wavelengths: the axis shows pixel columns.</source>
        <translation>该区域没有波长：坐标轴显示像素列。</translation>
    </message>
    <message>
        <source>The reference region lies outside the image: nothing is subtracted.</source>
        <translation>参考区域位于图像之外：不扣除背景。</translation>
    </message>
    <message>
        <source>The region covers no pixels.</source>
        <translation>该区域不包含像素。</translation>
    </message>
    <message>
        <source>Wavelength/nm</source>
        <translation>波长/nm</translation>
    </message>
    <message>
        <source>Rect ROI</source>
        <translation>矩形区域</translation>
    </message>
    <message>
        <source>Line ROI</source>
        <translation>线形区域</translation>
    </message>
    <message>
        <source>rfROI</source>
        <translation>参考区域</translation>
    </message>
    <message>
        <source>rfOffset</source>
        <translation>参考偏移</translation>
    </message>
</context>
<context>
    <name>DialogSpectrumpickform</name>
    <message>
        <source>Cross Section</source>
        <translation>截面</translation>
    </message>
    <message>
        <source>Full image</source>
        <translation>整幅图像</translation>
    </message>
    <message>
        <source>Custom ROI</source>
        <translation>自定义区域</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Current Frame</source>
        <translation>当前帧</translation>
    </message>
    <message>
        <source>All Frame</source>
        <translation>所有帧</translation>
    </message>
    <message>
        <source>X unit</source>
        <translation>X 单位</translation>
    </message>
    <message>
        <source>wavelength / nm</source>
        <translation>波长 / nm</translation>
    </message>
    <message>
        <source>Raman shift / cm^{-1}</source>
        <translation>拉曼位移 / cm^{-1}</translation>
    </message>
    <message>
        <source>Wavenumber / cm^{-1}</source>
        <translation>波数 / cm^{-1}</translation>
    </message>
    <message>
        <source>laser wavelength </source>
        <translation>激光波长 </translation>
    </message>
    <message>
        <source>method</source>
        <translation>方法</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>平均</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>求和</translation>
    </message>
    <message>
        <source>remove background</source>
        <translation>去除背景</translation>
    </message>
</context>
<context>
    <name>Form_GPTAI</name>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Init</source>
        <translation>初始化</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Instream</source>
        <translation>流式</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>GPTDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>backend</source>
        <translation>后端</translation>
    </message>
    <message>
        <source>api_url</source>
        <translation>api_url</translation>
    </message>
    <message>
        <source>api_key</source>
        <translation>api_key</translation>
    </message>
    <message>
        <source>model</source>
        <translation>模型</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRedUi</name>
    <message>
        <source>GPT api config</source>
        <translation>GPT 接口配置</translation>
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
        <source>Edit Mode</source>
        <translation>编辑模式</translation>
    </message>
    <message>
        <source>View Mode</source>
        <translation>查看模式</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRed</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>The model was not saved to %1:
%2: %3</source>
        <translation>模型未保存到 %1：
%2：%3</translation>
    </message>
    <message>
        <source>Model loaded in part: %1 of the %2 result rows in the file belong to no event and were left out.</source>
        <translation>模型已部分加载：文件中 %2 行结果中有 %1 行不属于任何事件，已略去。</translation>
    </message>
    <message>
        <source>The event summary could not be drawn: %1</source>
        <translation>无法绘制事件汇总图：%1</translation>
    </message>
    <message>
        <source>The spectrum could not be drawn: %1</source>
        <translation>无法绘制频谱图：%1</translation>
    </message>
    <message>
        <source>In single step model only 2 boundary point needed!</source>
        <translation>单台阶模型只需要 2 个边界点！</translation>
    </message>
    <message>
        <source>only one boundary!</source>
        <translation>只有一个边界！</translation>
    </message>
    <message>
        <source>Model save finished!</source>
        <translation>模型保存完成！</translation>
    </message>
    <message>
        <source>Model Load succeed!</source>
        <translation>模型加载成功！</translation>
    </message>
    <message>
        <source>Signal%1,extracted!</source>
        <translation>信号%1已提取！</translation>
    </message>
</context>
<context>
    <name>GPTAssistantGUI</name>
    <message>
        <source>No keyring keeps secrets on this computer: this key lasts this session only; set it again in Config after the next start.</source>
        <translation>此计算机上没有可保存密钥的钥匙串：此密钥仅在本次会话中有效；下次启动后请在 Config 中重新设置。</translation>
    </message>
    <message>
        <source>Key over plain http</source>
        <translation>通过明文 http 发送密钥</translation>
    </message>
    <message>
        <source>The address %1 uses plain http: the key of this service would travel unencrypted to %2, where others on the network can read it.

Send the key over plain http to %2?</source>
        <translation>地址 %1 使用明文 http：此服务的密钥将以未加密的形式发送到 %2，网络上的其他人可以读取它。

是否通过明文 http 将密钥发送到 %2？</translation>
    </message>
    <message>
        <source>Not sent: the key stays on this computer. Give an https address in Config, or agree to plain http.</source>
        <translation>未发送：密钥保留在此计算机上。请在 Config 中填写 https 地址，或同意使用明文 http。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Export Chat</source>
        <translation>导出对话</translation>
    </message>
    <message>
        <source>Export All Chat</source>
        <translation>导出全部对话</translation>
    </message>
    <message>
        <source>Export Code</source>
        <translation>导出代码</translation>
    </message>
    <message>
        <source>Export All Code</source>
        <translation>导出全部代码</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>已保存</translation>
    </message>
    <message>
        <source>Code saved successfully.</source>
        <translation>代码保存成功。</translation>
    </message>
</context>
<context>
    <name>Ledgerdesk</name>
    <message>
        <source>Copied %1 rows from page %2 of %3, the page in view; press Ctrl+A in the grid to copy all %4 rows</source>
        <translation>仅复制了第 %2 页（共 %3 页，即当前页）中的 %1 行；在表格中按 Ctrl+A 可复制全部 %4 行</translation>
    </message>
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
        <source>CopyData</source>
        <translation>复制数据</translation>
    </message>
    <message>
        <source>Patse</source>
        <translation>粘贴</translation>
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
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Eval</source>
        <translation>计算</translation>
    </message>
    <message>
        <source>Sheet</source>
        <translation>工作表</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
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
        <source>Add log</source>
        <translation>添加日志</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Export TVNLog</source>
        <translation>导出日志</translation>
    </message>
    <message>
        <source>The log could not be written to %1: %2</source>
        <translation>日志无法写入 %1：%2</translation>
    </message>
    <message>
        <source>Nothing was changed: %1</source>
        <translation>未做任何更改：%1</translation>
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
        <source>Counts</source>
        <translation>计数</translation>
    </message>
    <message>
        <source>TimeSum</source>
        <translation>时间求和</translation>
    </message>
    <message>
        <source>Correlation</source>
        <translation>相关性</translation>
    </message>
    <message>
        <source>Covariance</source>
        <translation>协方差</translation>
    </message>
    <message>
        <source>Correlation method</source>
        <translation>相关方法</translation>
    </message>
    <message>
        <source>Method:</source>
        <translation>方法：</translation>
    </message>
    <message>
        <source>spit value</source>
        <translation>分割值</translation>
    </message>
    <message>
        <source>ref value</source>
        <translation>参考值</translation>
    </message>
</context>
<context>
    <name>Ledgerdesk</name>
    <message>
        <source>Undo %1</source>
        <translation>撤销 %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>重做 %1</translation>
    </message>
</context>
<context>
    <name>Ledgerdesk</name>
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
        <source>Statics</source>
        <translation>统计</translation>
    </message>
    <message>
        <source>Normalization</source>
        <translation>归一化</translation>
    </message>
    <message>
        <source>Statehopform</source>
        <translation>马尔可夫分组</translation>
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
        <source>OLSFit</source>
        <translation>最小二乘拟合</translation>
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
        <source>Data Query</source>
        <translation>数据查询</translation>
    </message>
    <message>
        <source>Data Eval</source>
        <translation>数据计算</translation>
    </message>
</context>
<context>
    <name>SeekswapformDialog</name>
    <message>
        <source>Find and Replace</source>
        <translation>查找和替换</translation>
    </message>
    <message>
        <source>no meets columns！</source>
        <translation>没有符合条件的列！</translation>
    </message>
    <message>
        <source>First condition</source>
        <translation>第一个条件</translation>
    </message>
    <message>
        <source>Second condition</source>
        <translation>第二个条件</translation>
    </message>
    <message>
        <source>Replacement value</source>
        <translation>替换值</translation>
    </message>
    <message>
        <source>%1: enter a whole number.</source>
        <translation>%1：请输入整数。</translation>
    </message>
    <message>
        <source>%1: enter a number.</source>
        <translation>%1：请输入数字。</translation>
    </message>
</context>
<context>
    <name>Seekswapform</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Search Range</source>
        <translation>查找范围</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>列</translation>
    </message>
    <message>
        <source>*DataType</source>
        <translation>*数据类型</translation>
    </message>
    <message>
        <source>All Sheet</source>
        <translation>整个工作表</translation>
    </message>
    <message>
        <source>custom columns</source>
        <translation>自选列</translation>
    </message>
    <message>
        <source>str</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>int</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>float</source>
        <translation>浮点数</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Numeric</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>String</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>condition</source>
        <translation>条件</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>expression</source>
        <translation>表达式</translation>
    </message>
    <message>
        <source>and</source>
        <translation>且</translation>
    </message>
    <message>
        <source>or</source>
        <translation>或</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Case</source>
        <translation>区分大小写</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>matched</source>
        <translation>匹配部分</translation>
    </message>
    <message>
        <source>whole cell</source>
        <translation>整个单元格</translation>
    </message>
</context>
<context>
    <name>QueryDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>expression:</source>
        <translation>表达式：</translation>
    </message>
    <message>
        <source>local var</source>
        <translation>局部变量</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>运算符</translation>
    </message>
    <message>
        <source>Functions</source>
        <translation>函数</translation>
    </message>
</context>
<context>
    <name>Exprformdailog</name>
    <message>
        <source>The expression is longer than %1 characters.</source>
        <translation>表达式超过 %1 个字符。</translation>
    </message>
    <message>
        <source>Unknown column: %1</source>
        <translation>未知的列：%1</translation>
    </message>
</context>
<context>
    <name>Dialog_retitleform</name>
    <message>
        <source>Reset Names</source>
        <translation>重设列名</translation>
    </message>
    <message>
        <source>prefix</source>
        <translation>前缀</translation>
    </message>
    <message>
        <source>suffix</source>
        <translation>后缀</translation>
    </message>
    <message>
        <source>use number</source>
        <translation>使用数字</translation>
    </message>
    <message>
        <source>use letter</source>
        <translation>使用字母</translation>
    </message>
</context>
<context>
    <name>Dialog_generate_table</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Rows:</source>
        <translation>行数：</translation>
    </message>
    <message>
        <source>Cols:</source>
        <translation>列数：</translation>
    </message>
    <message>
        <source>default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Figuredata</source>
        <translation>图表数据</translation>
    </message>
    <message>
        <source>distributions</source>
        <translation>分布</translation>
    </message>
    <message>
        <source>others (Pydata)</source>
        <translation>其他数据集</translation>
    </message>
    <message>
        <source>Tab 1</source>
        <translation>页 1</translation>
    </message>
    <message>
        <source>Tab 2</source>
        <translation>页 2</translation>
    </message>
    <message>
        <source>Tab 3</source>
        <translation>页 3</translation>
    </message>
    <message>
        <source>Tab 4</source>
        <translation>页 4</translation>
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
        <source>empty</source>
        <translation>空</translation>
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
    <name>SheetDialogs</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Rows x Cols: at most %1 cells.</source>
        <translation>行数 x 列数：最多 %1 个单元格。</translation>
    </message>
    <message>
        <source>Rows x Cols: %1 cells need more memory than is free.</source>
        <translation>行数 x 列数：%1 个单元格所需内存超过可用内存。</translation>
    </message>
    <message>
        <source>q: enter a percentage from 0 to 100.</source>
        <translation>q：请输入 0 到 100 之间的百分数。</translation>
    </message>
    <message>
        <source>Column %1 holds no numbers.</source>
        <translation>列 %1 不是数值列。</translation>
    </message>
    <message>
        <source>Rf Columns: the sheet has no column.</source>
        <translation>参考列：工作表没有列。</translation>
    </message>
    <message>
        <source>cut bins: every piece between commas must be a number.</source>
        <translation>分割点：逗号之间的每一项都必须是数字。</translation>
    </message>
    <message>
        <source>cut bins: enter at least two numbers separated by commas.</source>
        <translation>分割点：请输入至少两个以逗号分隔的数字。</translation>
    </message>
    <message>
        <source>cut bins: every cut value must differ from the others.</source>
        <translation>分割点：各分割值必须互不相同。</translation>
    </message>
</context>
<context>
    <name>Joinform</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Merge Sheet</source>
        <translation>合并工作表</translation>
    </message>
    <message>
        <source>Leftsheet</source>
        <translation>左表</translation>
    </message>
    <message>
        <source>rightsheet</source>
        <translation>右表</translation>
    </message>
    <message>
        <source>Column index</source>
        <translation>列索引</translation>
    </message>
    <message>
        <source>Use Header</source>
        <translation>使用表头</translation>
    </message>
    <message>
        <source>Use Name</source>
        <translation>使用名称</translation>
    </message>
    <message>
        <source>how</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>inner</source>
        <translation>内连接</translation>
    </message>
    <message>
        <source>outer</source>
        <translation>外连接</translation>
    </message>
    <message>
        <source>left</source>
        <translation>左连接</translation>
    </message>
    <message>
        <source>right</source>
        <translation>右连接</translation>
    </message>
    <message>
        <source>cross</source>
        <translation>交叉连接</translation>
    </message>
    <message>
        <source>on</source>
        <translation>连接键</translation>
    </message>
    <message>
        <source>left_on</source>
        <translation>左键</translation>
    </message>
    <message>
        <source>right_on</source>
        <translation>右键</translation>
    </message>
    <message>
        <source>left_index</source>
        <translation>左索引</translation>
    </message>
    <message>
        <source>right_index</source>
        <translation>右索引</translation>
    </message>
    <message>
        <source>sort</source>
        <translation>排序</translation>
    </message>
    <message>
        <source>indicator</source>
        <translation>来源标记</translation>
    </message>
    <message>
        <source>There is no sheet to merge.</source>
        <translation>没有可合并的工作表。</translation>
    </message>
    <message>
        <source>Leftsheet and rightsheet: choose two different sheets.</source>
        <translation>左表和右表：请选择两个不同的工作表。</translation>
    </message>
    <message>
        <source>left_on and right_on: pick as many columns on each side.</source>
        <translation>左键和右键：两侧请选择相同数量的列。</translation>
    </message>
</context>
<context>
    <name>Stackform</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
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
    <message>
        <source>sheet</source>
        <translation>工作表</translation>
    </message>
    <message>
        <source>axis</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Use Name</source>
        <translation>使用名称</translation>
    </message>
    <message>
        <source>join</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>along Row</source>
        <translation>按行</translation>
    </message>
    <message>
        <source>along Column</source>
        <translation>按列</translation>
    </message>
    <message>
        <source>Use Header</source>
        <translation>使用表头</translation>
    </message>
    <message>
        <source>inner</source>
        <translation>交集</translation>
    </message>
    <message>
        <source>outer</source>
        <translation>并集</translation>
    </message>
    <message>
        <source>Column index</source>
        <translation>列索引</translation>
    </message>
    <message>
        <source>keys</source>
        <translation>键</translation>
    </message>
    <message>
        <source>input a list separate with&quot;,&quot;</source>
        <translation>输入以&quot;,&quot;分隔的列表</translation>
    </message>
    <message>
        <source>ignor_index</source>
        <translation>忽略索引</translation>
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
    <name>UnPivotDialog</name>
    <message>
        <source>UnPivot</source>
        <translation>逆透视</translation>
    </message>
</context>
<context>
    <name>Dialogcrosstabform</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>列</translation>
    </message>
    <message>
        <source>Pivot Index</source>
        <translation>透视索引</translation>
    </message>
    <message>
        <source>Pivot Columns</source>
        <translation>透视列</translation>
    </message>
    <message>
        <source>Pivot Values</source>
        <translation>透视值</translation>
    </message>
    <message>
        <source>aggfunc</source>
        <translation>聚合函数</translation>
    </message>
</context>
<context>
    <name>Dialogmeltform</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>列</translation>
    </message>
    <message>
        <source>id_vars</source>
        <translation>标识列</translation>
    </message>
    <message>
        <source>value_vars</source>
        <translation>值列</translation>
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
    <name>Dialog</name>
    <message>
        <source>Line Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>coord</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>transform</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slope</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>y1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>y2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>vertical span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>horizontal span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xmin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xmax</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ymin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ymax</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Method</source>
        <translation>方法</translation>
    </message>
    <message>
        <source>Z-Score</source>
        <translation>Z 分数</translation>
    </message>
    <message>
        <source>Min-Max</source>
        <translation>最小-最大</translation>
    </message>
    <message>
        <source>Sigmoid</source>
        <translation>S 型函数</translation>
    </message>
    <message>
        <source>To all</source>
        <translation>整体</translation>
    </message>
    <message>
        <source> To Col</source>
        <translation> 按列</translation>
    </message>
</context>
<context>
    <name>Dialog_statehopform</name>
    <message>
        <source>Rampform</source>
        <translation>填充</translation>
    </message>
    <message>
        <source>cut bins</source>
        <translation>分割点</translation>
    </message>
    <message>
        <source>Rf Columns</source>
        <translation>参考列</translation>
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
    <name>FigureCanvas</name>
    <message>
        <source>Drawing</source>
        <translation>绘图</translation>
    </message>
    <message>
        <source>Drawing the figure ...</source>
        <translation>正在绘制图形……</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Saving the figure ...</source>
        <translation>正在保存图形……</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DrawJob</name>
    <message>
        <source>Drawing the chart of %1 values ...</source>
        <translation>正在绘制 %1 个数值的图表……</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Drawing</source>
        <translation>绘图</translation>
    </message>
    <message>
        <source>The drawing was stopped.</source>
        <translation>绘图已停止。</translation>
    </message>
</context>
<context>
    <name>Driftform</name>
    <message>
        <source>Baseline correct</source>
        <translation>基线校正</translation>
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
    <name>Sonifier</name>
    <message>
        <source>no audio output on this computer</source>
        <translation>本机没有音频输出</translation>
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
    <name>GPTWorker</name>
    <message>
        <source>no service answered at %1: start it, or set its address in the assistant&apos;s Config</source>
        <translation>%1 处没有服务应答：请启动该服务，或在助手的 Config 中设置其地址</translation>
    </message>
    <message>
        <source>A request is already waiting; wait for the answer before sending another.</source>
        <translation>已有一个请求在等待；请等收到回答后再发送下一个。</translation>
    </message>
    <message>
        <source>the service answered without content</source>
        <translation>服务的回答没有内容</translation>
    </message>
    <message>
        <source>The answer was cut off before its end (%1); what arrived is incomplete.</source>
        <translation>回答在结束前被中断（%1）；已收到的内容不完整。</translation>
    </message>
</context>
<context>
    <name>NonlinearFitting</name>
    <message>
        <source>No row with a finite x and y lies in the fit range %1 to %2.</source>
        <translation>拟合范围 %1 到 %2 内没有 x 和 y 均为有限值的行。</translation>
    </message>
    <message>
        <source>The chosen columns hold no row with a finite x and y.</source>
        <translation>所选列中没有 x 和 y 均为有限值的行。</translation>
    </message>
    <message>
        <source>%1 points cannot determine %2 parameters: widen the fit range or choose a model with fewer parameters.</source>
        <translation>%1 个数据点无法确定 %2 个参数：请扩大拟合范围，或选择参数更少的模型。</translation>
    </message>
    <message>
        <source>Warning: the standard errors of %1 exceed their values a thousandfold or more: the data do not determine them. Fit fewer components or start from other values.</source>
        <translation>警告：%1 的标准误差达到其值的一千倍或更多：数据无法确定这些参数。请减少分量个数或换用其他初值。</translation>
    </message>
    <message>
        <source>Some parameters are undetermined (see the report).</source>
        <translation>部分参数无法确定（见报告）。</translation>
    </message>
    <message>
        <source>%1 of %2 points used (points without a finite x and y left out)</source>
        <translation>使用了 %2 个点中的 %1 个（x 或 y 不是有限数的点已略去）</translation>
    </message>
    <message>
        <source>Choose the second model.</source>
        <translation>请选择第二个模型。</translation>
    </message>
    <message>
        <source>Choose the x and the y column.</source>
        <translation>请选择 x 列和 y 列。</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>The fit was stopped.</source>
        <translation>拟合已停止。</translation>
    </message>
    <message>
        <source>The start value of &apos;%1&apos; is not a finite number: set it with &quot;...&quot;.</source>
        <translation>&apos;%1&apos; 的初始值不是有限数：请用“...”设置。</translation>
    </message>
    <message>
        <source>There is no data to fit.</source>
        <translation>没有可拟合的数据。</translation>
    </message>
    <message>
        <source>There is no fit result yet.</source>
        <translation>还没有拟合结果。</translation>
    </message>
    <message>
        <source>x and y differ in length.</source>
        <translation>x 和 y 的长度不同。</translation>
    </message>
    <message>
        <source>The column &apos;%1&apos; holds %2 values, which cannot be fitted.</source>
        <translation>列 &apos;%1&apos; 存放的是 %2 值，无法拟合。</translation>
    </message>
    <message>
        <source>%1 points with %2 parameters need more memory than a fit may take (1 GiB).</source>
        <translation>%1 个点、%2 个参数所需的内存超过拟合的上限（1 GiB）。</translation>
    </message>
    <message>
        <source>The sheet needs at least two columns to fit.</source>
        <translation>拟合需要表格至少有两列。</translation>
    </message>
</context>
<context>
    <name>Fig2DCore</name>
    <message>
        <source> Parameter Setting</source>
        <translation> 参数设置</translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation>添加 %1</translation>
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
        <source>Infinity lines and spans are drawn on 2-D axes; this axes is three-dimensional.</source>
        <translation>无限长直线和区间只能画在二维坐标轴上；此坐标轴是三维的。</translation>
    </message>
    <message>
        <source>Double-click an empty place of the figure to add a text or a note; double-click a text to rewrite it, Ctrl + double-click to edit its look, drag it to move it.</source>
        <translation>双击图中空白处可添加文字或注释；双击文字可改写，Ctrl + 双击可编辑其样式，拖动可移动。</translation>
    </message>
    <message>
        <source>Add twin %1</source>
        <translation>添加双轴 %1</translation>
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
        <source>Axes settings of %1</source>
        <translation>%1 的坐标轴设置</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>CollapseAll</source>
        <translation>全部折叠</translation>
    </message>
    <message>
        <source>Copy %1 to %2</source>
        <translation>复制 %1 到 %2</translation>
    </message>
    <message>
        <source>Copy To Ai</source>
        <translation>复制为矢量图</translation>
    </message>
    <message>
        <source>Copy as Bitmap</source>
        <translation>复制为位图</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>删除 %1</translation>
    </message>
    <message>
        <source>Delete the current figure!</source>
        <translation>删除当前图形！</translation>
    </message>
    <message>
        <source>Delete the twin axes %1 first</source>
        <translation>请先删除双轴 %1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>ExpandAall</source>
        <translation>全部展开</translation>
    </message>
    <message>
        <source>Export TVN Figure</source>
        <translation>导出 TVN 图形</translation>
    </message>
    <message>
        <source>Figure Options</source>
        <translation>图形选项</translation>
    </message>
    <message>
        <source>Figure settings</source>
        <translation>图形设置</translation>
    </message>
    <message>
        <source>It seems have already a twinx exist</source>
        <translation>已经存在共享X轴的双轴</translation>
    </message>
    <message>
        <source>It seems have already a twiny exist</source>
        <translation>已经存在共享Y轴的双轴</translation>
    </message>
    <message>
        <source>Not parm have in copy.</source>
        <translation>没有已复制的参数。</translation>
    </message>
    <message>
        <source>Only one ax exists, you could delete this figure directly!</source>
        <translation>只有一个坐标轴，可以直接删除此图形！</translation>
    </message>
    <message>
        <source>Paste Error</source>
        <translation>粘贴错误</translation>
    </message>
    <message>
        <source>Plot Setup</source>
        <translation>绘图设置</translation>
    </message>
    <message>
        <source>Select the columns of a sheet first</source>
        <translation>请先选择工作表中的列</translation>
    </message>
    <message>
        <source>Settings of %1</source>
        <translation>%1 的设置</translation>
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
        <source>autoscale</source>
        <translation>自动缩放</translation>
    </message>
    <message>
        <source>copy all setup</source>
        <translation>复制全部设置</translation>
    </message>
    <message>
        <source>delete Axes</source>
        <translation>删除坐标轴</translation>
    </message>
    <message>
        <source>delete artist</source>
        <translation>删除元素</translation>
    </message>
    <message>
        <source>export fig</source>
        <translation>导出图形</translation>
    </message>
    <message>
        <source>paste all setup</source>
        <translation>粘贴全部设置</translation>
    </message>
    <message>
        <source>These elements kept their own settings:
%1</source>
        <translation>这些元素保留了自己的设置：
%1</translation>
    </message>
    <message>
        <source>paste artist</source>
        <translation>粘贴元素</translation>
    </message>
    <message>
        <source>refreash</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Move %1</source>
        <translation>移动 %1</translation>
    </message>
    <message>
        <source>Text Editer</source>
        <translation>文本编辑器</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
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
        <source>Figure Save</source>
        <translation>保存图像</translation>
    </message>
    <message>
        <source>Text of %1</source>
        <translation>%1 的文本</translation>
    </message>
</context>
<context>
    <name>tvn::chart::Fig2DCoreSNS</name>
    <message>
        <source>The editor of this figure is not available.</source>
        <translation>此图形的编辑器不可用。</translation>
    </message>
    <message>
        <source>The settings dialog of this figure is not available.</source>
        <translation>此图形的设置对话框不可用。</translation>
    </message>
</context>
<context>
    <name>Fig2DCore</name>
    <message>
        <source>Figure</source>
        <translation>图形</translation>
    </message>
</context>
<context>
    <name>Tracebench</name>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>The extraction dialog is not available in this build.</source>
        <translation>此版本没有提取参数对话框。</translation>
    </message>
    <message>
        <source>The range between the cursors holds no samples.</source>
        <translation>两条游标之间没有数据点。</translation>
    </message>
    <message>
        <source>The channel the result was computed for is gone.</source>
        <translation>计算结果所属的通道已不存在。</translation>
    </message>
    <message>
        <source>The baseline does not fit the range any more; nothing was changed.</source>
        <translation>基线与当前范围长度不符，数据未作改动。</translation>
    </message>
    <message>
        <source>Wait draw the trend line</source>
        <translation>请绘制趋势线</translation>
    </message>
    <message>
        <source>Wait Drop data</source>
        <translation>等待删除数据</translation>
    </message>
    <message>
        <source>Export data in curose</source>
        <translation>导出游标间数据</translation>
    </message>
    <message>
        <source>The sampling rate must be positive.</source>
        <translation>采样率必须为正数。</translation>
    </message>
    <message>
        <source>A run of this kind is still in progress.</source>
        <translation>同类任务仍在运行。</translation>
    </message>
    <message>
        <source>In progress ... (event files in the folder are overwritten)</source>
        <translation>运行中……（文件夹中的同名事件文件将被覆盖）</translation>
    </message>
    <message>
        <source>Signal extraction failed!..Idle...</source>
        <translation>信号提取失败！..空闲...</translation>
    </message>
    <message>
        <source>Signal extraction finished!..Idle...</source>
        <translation>信号提取完成！..空闲...</translation>
    </message>
    <message>
        <source>Signal Cutting finished!..Idle...</source>
        <translation>信号切割完成！..空闲...</translation>
    </message>
    <message>
        <source>Signal Cutting failed!..Idle...</source>
        <translation>信号切割失败！..空闲...</translation>
    </message>
    <message>
        <source>Manual analysis failed!..Idle...</source>
        <translation>手动分析失败！..空闲...</translation>
    </message>
    <message>
        <source>Start manual analysis!..Idle...</source>
        <translation>开始手动分析！..空闲...</translation>
    </message>
</context>
<context>
    <name>Tarvena</name>
    <message>
        <source>The result&apos;s folder is gone; it was stored in %1.</source>
        <translation>结果所属的文件夹已不存在，已保存到 %1。</translation>
    </message>
    <message>
        <source>Open the sheet window of the data to plot first.</source>
        <translation>请先打开要绘图数据所在的数据表窗口。</translation>
    </message>
    <message>
        <source>Set Reference</source>
        <translation>选择参考表</translation>
    </message>
    <message>
        <source>Sheet</source>
        <translation>数据表</translation>
    </message>
</context>
<context>
    <name>Ledgerdesk</name>
    <message>
        <source>Split</source>
        <translation>拆分</translation>
    </message>
    <message>
        <source>Des</source>
        <translation>描述统计</translation>
    </message>
    <message>
        <source>Split Column by</source>
        <translation>按分隔符拆分列</translation>
    </message>
    <message>
        <source>text</source>
        <translation>文本</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRed</name>
    <message>
        <source>%1 marked stages written to %2</source>
        <translation>已将 %1 个标记阶段写入 %2</translation>
    </message>
    <message>
        <source>A job is running; wait for it or stop it first.</source>
        <translation>有任务正在运行；请等待其结束或先停止它。</translation>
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
        <source>Export markersignal finished!</source>
        <translation>标记信号导出完成！</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>The marked stages of %1 cannot be exported: its stage table has no %2 column. Nothing was written.</source>
        <translation>%1 的标记阶段无法导出：其阶段表没有 %2 列。未写入任何文件。</translation>
    </message>
    <message>
        <source>No document: load a model or hand a recording over first.</source>
        <translation>没有文档：请先加载模型或从记录视图传入信号。</translation>
    </message>
    <message>
        <source>No event has a stage table yet.</source>
        <translation>还没有事件带有阶段表。</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Stages without samples: %1</source>
        <translation>没有采样点的阶段：%1</translation>
    </message>
    <message>
        <source>Statistics figure written to %1</source>
        <translation>统计图已写入 %1</translation>
    </message>
    <message>
        <source>Stopping the running job before closing...</source>
        <translation>正在停止运行中的任务，随后关闭……</translation>
    </message>
    <message>
        <source>The document holds no events.</source>
        <translation>文档中没有事件。</translation>
    </message>
    <message>
        <source>The fit has one column only; the second curve is left out.</source>
        <translation>拟合数据只有一列；第二条曲线未绘制。</translation>
    </message>
    <message>
        <source>The fit holds no cluster labels; the samples are drawn alone.</source>
        <translation>拟合数据中没有聚类标签；仅绘制采样点。</translation>
    </message>
    <message>
        <source>The region is narrower than one sample.</source>
        <translation>所选区域窄于一个采样点。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The console is not available in this build.</source>
        <translation>此版本中没有控制台。</translation>
    </message>
    <message>
        <source>The assistant is not available in this build.</source>
        <translation>此版本中没有助手。</translation>
    </message>
    <message>
        <source>No event is shown.</source>
        <translation>当前没有显示事件。</translation>
    </message>
    <message>
        <source>PSD analysis Finished!</source>
        <translation>PSD 分析完成！</translation>
    </message>
    <message>
        <source>The superlet transform is not installed.</source>
        <translation>未安装超小波变换。</translation>
    </message>
    <message>
        <source>This dialog is not available in this build.</source>
        <translation>此版本中没有该对话框。</translation>
    </message>
    <message>
        <source>export Table Result Finished!</source>
        <translation>结果表导出完成！</translation>
    </message>
    <message>
        <source>exportRawData Finished!</source>
        <translation>原始数据导出完成！</translation>
    </message>
</context>
<context>
    <name>Raridovuvuzured</name>
    <message>
        <source>Data Query</source>
        <translation>数据查询</translation>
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
    <name>Vazizude Analysis</name>
    <message>
        <source>Open Model</source>
        <translation>打开模型</translation>
    </message>
</context>
<context>
    <name>Plotchart</name>
    <message>
        <source>Turn %1</source>
        <translation>旋转 %1</translation>
    </message>
    <message>
        <source>Set twin x or y</source>
        <translation>设置双 x 轴或双 y 轴</translation>
    </message>
    <message>
        <source>twin:</source>
        <translation>双轴：</translation>
    </message>
    <message>
        <source>Set columns</source>
        <translation>设置列数</translation>
    </message>
    <message>
        <source>Enter colum num:</source>
        <translation>输入列数：</translation>
    </message>
    <message>
        <source>one X and Y must be selected at least!</source>
        <translation>至少须选择一个 X 列和一个 Y 列！</translation>
    </message>
    <message>
        <source>a contour takes at most %1 cells; the selection holds %2 rows x %3 columns: select fewer rows or resample the grid</source>
        <translation>等高线图最多处理 %1 个单元格；所选数据有 %2 行 x %3 列：请选择更少的行或对网格重新采样</translation>
    </message>
    <message>
        <source>a bar chart draws at most %1 bars; the selection holds %2 rows x %3 columns: select fewer rows</source>
        <translation>柱状图最多绘制 %1 个柱；所选数据有 %2 行 x %3 列：请选择更少的行</translation>
    </message>
    <message>
        <source>column &apos;%1&apos; holds date-times (&apos;%2&apos;), which are no numbers: only numeric columns can be drawn</source>
        <translation>列“%1”含有日期时间（“%2”），不是数字：只能绘制数值列</translation>
    </message>
    <message>
        <source>column &apos;%1&apos; holds &apos;%2&apos;, which is no number: only numeric columns can be drawn</source>
        <translation>列“%1”含有“%2”，不是数字：只能绘制数值列</translation>
    </message>
    <message>
        <source>one X and more than two Y column must be selected at least!</source>
        <translation>至少须选择一个 X 列和两个或更多 Y 列！</translation>
    </message>
    <message>
        <source>one Y and one weights column must be selected at least!</source>
        <translation>至少须选择一个 Y 列和一个权重列！</translation>
    </message>
    <message>
        <source>one X, Y and Z must be selected at least!</source>
        <translation>至少须选择一个 X 列、一个 Y 列和一个 Z 列！</translation>
    </message>
    <message>
        <source>one Z must be selected at least!</source>
        <translation>至少须选择一个 Z 列！</translation>
    </message>
    <message>
        <source>Only one X column is supported for this plot!</source>
        <translation>此图只支持一个 X 列！</translation>
    </message>
    <message>
        <source>one group bar plots can only have one X column!</source>
        <translation>分组柱状图只能有一个 X 列！</translation>
    </message>
    <message>
        <source>This scatter plot only support one group of data!</source>
        <translation>此散点图只支持一组数据！</translation>
    </message>
    <message>
        <source>X column '%1' holds %2 values where Y column '%3' holds %4</source>
        <translation>X 列“%1”有 %2 个值，而 Y 列“%3”有 %4 个值</translation>
    </message>
    <message>
        <source>Y column '%1' holds %2 values where X column '%3' holds %4</source>
        <translation>Y 列“%1”有 %2 个值，而 X 列“%3”有 %4 个值</translation>
    </message>
    <message>
        <source>yerr column '%1' holds %2 values where X column '%3' holds %4</source>
        <translation>yerr 列“%1”有 %2 个值，而 X 列“%3”有 %4 个值</translation>
    </message>
</context>
<context>
    <name>FramerulerForm</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FaceColor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;axis aspect&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Splines:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↓</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>→</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>←</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LineWidth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LineColor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Legend:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frameon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LineStyle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>best</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upper right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upper left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lower left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lower right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>center left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>center right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lower center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upper center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>customed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ncol</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xaxis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xlabel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xlim:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↔</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick style：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xMajorLocator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LinearLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>numticks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MultipleLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiple base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MaxNLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nbins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>integer ticks？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LogLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SymmetricalLogLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linthresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NullLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>StrCategoryLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FixedLocator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>xMinorLocator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Num</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xticks fmt:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ScalarFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NullFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>StrMethodFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fmt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EngFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seq</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PercentFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>vmax</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>decimals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>StrCategoryFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LogFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FuncFormatter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Func</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>prefix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>suffix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>labelFont</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>labelColor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LabelRotation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yaxis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ylabel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ylim:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yMajorLocator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yMinorLocator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yticks fmt:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zaxis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zlabel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zlim:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zMajorLocator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zMinorLocator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zticks fmt:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Common</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply to all axes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tvn::chart::flatruler::AxesEdit</name>
    <message>
        <source>Num</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vmax</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FigEditerForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>SizeModel</source>
        <translation>尺寸模式</translation>
    </message>
    <message>
        <source>Customed</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>SCI one Column</source>
        <translation>SCI 单栏</translation>
    </message>
    <message>
        <source>SCI 1/2 Column</source>
        <translation>SCI 1/2 栏</translation>
    </message>
    <message>
        <source>SCI 1/4 Column</source>
        <translation>SCI 1/4 栏</translation>
    </message>
    <message>
        <source>Width(cm)</source>
        <translation>宽度(cm)</translation>
    </message>
    <message>
        <source>Height(cm)</source>
        <translation>高度(cm)</translation>
    </message>
    <message>
        <source>Facecolor</source>
        <translation>背景色</translation>
    </message>
    <message>
        <source>suptitle</source>
        <translation>总标题</translation>
    </message>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>supxlabel</source>
        <translation>总X标签</translation>
    </message>
    <message>
        <source>supylabel</source>
        <translation>总Y标签</translation>
    </message>
    <message>
        <source>Figax</source>
        <translation>画布</translation>
    </message>
    <message>
        <source>Axes</source>
        <translation>坐标轴</translation>
    </message>
    <message>
        <source>Curves</source>
        <translation>曲线</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>Clustering</name>
    <message>
        <source> SD</source>
        <translation> 个标准差</translation>
    </message>
    <message>
        <source>Every column is standardised (less its mean, divided by its standard deviation) before clustering: this distance is in standard deviations, not in the data's units.</source>
        <translation>聚类前每一列都会标准化（减去均值，再除以标准差）：此距离以标准差为单位，而不是数据本身的单位。</translation>
    </message>
    <message>
        <source>The sheet needs at least two columns to cluster.</source>
        <translation>聚类需要数据表至少有两列。</translation>
    </message>
    <message>
        <source>There is not enough memory for this clustering.</source>
        <translation>内存不足，无法完成此次聚类。</translation>
    </message>
    <message>
        <source>running...</source>
        <translation>运行中...</translation>
    </message>
    <message>
        <source>Clustering stopped.</source>
        <translation>聚类已中止。</translation>
    </message>
    <message>
        <source>The run was stopped.</source>
        <translation>本次运行已中止。</translation>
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
    <name>tvn::console::QtConsoleWidget</name>
    <message>
        <source>(a picture that could not be read)</source>
        <translation>（无法读取的图片）</translation>
    </message>
</context>
<context>
    <name>RaridovuVuzuRed</name>
    <message>
        <source>%1, unextracted</source>
        <translation>%1，未提取</translation>
    </message>
    <message>
        <source>The job would write %1 files, about %2, into %3, where only %4 are free. Nothing was written: choose another folder or fewer events.</source>
        <translation>该任务将向 %3 写入 %1 个文件，约 %2，但那里只剩 %4 可用空间。未写入任何文件：请选择其他文件夹或减少事件。</translation>
    </message>
    <message>
        <source>The job will write %1 files for %2 events, about %3, into %4.
Go on?</source>
        <translation>该任务将为 %2 个事件向 %4 写入 %1 个文件，约 %3。
是否继续？</translation>
    </message>
    <message>
        <source>IDMS replaces the stage tables of %1 of the %2 events: their fit columns become the IDMS columns and the fitted trace of their windows is rebuilt. Marked stages keep their marks.
Go on?</source>
        <translation>IDMS 将替换 %2 个事件中 %1 个事件的阶段表：其拟合列变为 IDMS 的列，其窗口的拟合轨迹将重建。已标记的阶段保留标记。
是否继续？</translation>
    </message>
    <message>
        <source>0 events found with the threshold %1 %2</source>
        <translation>在阈值 %1 %2 下未找到事件（0 个）</translation>
    </message>
    <message>
        <source>0 events found</source>
        <translation>未找到事件（0 个）</translation>
    </message>
    <message>
        <source>The result holds %1 of the %2 chosen events. %3 left out: they have no result table yet (an event added by hand gets one when its steps are confirmed).</source>
        <translation>结果包含所选 %2 个事件中的 %1 个。%3 个被略去：它们还没有结果表（手动添加的事件在确认其阶跃后才有结果表）。</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>The events of the toolbox window &quot;%1&quot; have changes that are not saved. A toolbox&apos;s events are saved as a model file (Save Model), not with the project; results handed to the project are already saved with it. Save the model file first?</source>
        <translation>工具箱窗口“%1”的事件有尚未保存的更改。工具箱的事件保存为模型文件（保存模型），不随项目保存；已交给项目的结果已随项目保存。是否先保存模型文件？</translation>
    </message>
    <message>
        <source>The console is running code; stop it first.</source>
        <translation>控制台正在运行代码；请先停止它。</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Sample Frequency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nfft</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>detrend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sides</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BaseForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>StylehostformForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>AxesScaleRow</name>
    <message>
        <source>Scale:</source>
        <translation>坐标刻度：</translation>
    </message>
    <message>
        <source>The scale goes with the major locator: LogLocator draws a log scale, SymmetricalLogLocator a symlog one, every other locator a linear one.</source>
        <translation>刻度随主刻度定位器而定：LogLocator 为对数刻度，SymmetricalLogLocator 为对称对数刻度，其他定位器均为线性刻度。</translation>
    </message>
</context>
<context>
    <name>wholefigtree</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>项目</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>文本标签</translation>
    </message>
    <message>
        <source>Canvas</source>
        <translation>画布</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>ChartoptsForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>SizeModel</source>
        <translation>尺寸模式</translation>
    </message>
    <message>
        <source>Customed</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>SCI one Column</source>
        <translation>SCI 单栏</translation>
    </message>
    <message>
        <source>SCI 1/2 Column</source>
        <translation>SCI 1/2 栏</translation>
    </message>
    <message>
        <source>SCI 1/4 Column</source>
        <translation>SCI 1/4 栏</translation>
    </message>
    <message>
        <source>Width(cm)</source>
        <translation>宽度(cm)</translation>
    </message>
    <message>
        <source>Height(cm)</source>
        <translation>高度(cm)</translation>
    </message>
    <message>
        <source>Facecolor</source>
        <translation>背景色</translation>
    </message>
    <message>
        <source>Auto tight layout</source>
        <translation>自动紧凑布局</translation>
    </message>
    <message>
        <source>subplots</source>
        <translation>子图</translation>
    </message>
    <message>
        <source>top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>bottom</source>
        <translation>下</translation>
    </message>
    <message>
        <source>left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>hspace</source>
        <translation>纵向间距</translation>
    </message>
    <message>
        <source>wspace</source>
        <translation>横向间距</translation>
    </message>
    <message>
        <source>height_ratios</source>
        <translation>高度比例</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>H Align</source>
        <translation>水平对齐</translation>
    </message>
    <message>
        <source>V Align</source>
        <translation>垂直对齐</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>suptitle</source>
        <translation>总标题</translation>
    </message>
    <message>
        <source>supxlabel</source>
        <translation>总X标签</translation>
    </message>
    <message>
        <source>supylabel</source>
        <translation>总Y标签</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>y</source>
        <translation>y</translation>
    </message>
    <message>
        <source>Align XLabel</source>
        <translation>对齐X标签</translation>
    </message>
    <message>
        <source>Align YLabel</source>
        <translation>对齐Y标签</translation>
    </message>
</context>
<context>
    <name>SheetoutputForm</name>
    <message>
        <source>Export Figures</source>
        <translation>导出图形</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>Each figure&apos;s own name</source>
        <translation>各图自身名称</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>Transparent background</source>
        <translation>透明背景</translation>
    </message>
    <message>
        <source>Export Folder</source>
        <translation>导出文件夹</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Cmap Normalization</source>
        <translation>颜色映射归一化</translation>
    </message>
    <message>
        <source>NormType</source>
        <translation>归一化类型</translation>
    </message>
    <message>
        <source>vcenter</source>
        <translation>中心值</translation>
    </message>
    <message>
        <source>Vmax</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>halfrange</source>
        <translation>半幅</translation>
    </message>
    <message>
        <source>gamma</source>
        <translation>伽马</translation>
    </message>
    <message>
        <source>ncolors</source>
        <translation>颜色数</translation>
    </message>
    <message>
        <source>Vmin</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>boundaries</source>
        <translation>边界</translation>
    </message>
</context>
<context>
    <name>Uniformscalingchooser</name>
    <message>
        <source>Alert</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please check the normrange set</source>
        <translation>请检查边界设置</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a norm type: choose one from the list</source>
        <translation>“%1”不是归一化类型：请从列表中选择一种</translation>
    </message>
</context>
<context>
    <name>TvnEvent</name>
    <message>
        <source>Set Plot orientation</source>
        <translation>设置绘图方向</translation>
    </message>
    <message>
        <source>orientation:</source>
        <translation>方向：</translation>
    </message>
</context>
<context>
    <name>GetPieInitParm</name>
    <message>
        <source>Set Plot InitParm</source>
        <translation>设置绘图初始参数</translation>
    </message>
    <message>
        <source>autopct cannot be used: %1</source>
        <translation>autopct 无法使用：%1</translation>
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
    <name>ToolTabwidget</name>
    <message>
        <source>Rows: %1, Columns:%2</source>
        <translation>行数：%1，列数：%2</translation>
    </message>
</context>
<context>
    <name>FDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>filter type</source>
        <translation>滤波器类型</translation>
    </message>
    <message>
        <source>pad method</source>
        <translation>填充方式</translation>
    </message>
    <message>
        <source>low (Hz)</source>
        <translation>低截止 (Hz)</translation>
    </message>
    <message>
        <source>high (Hz)</source>
        <translation>高截止 (Hz)</translation>
    </message>
    <message>
        <source>order</source>
        <translation>阶数</translation>
    </message>
    <message>
        <source>Data Range</source>
        <translation>数据范围</translation>
    </message>
    <message>
        <source>between curose</source>
        <translation>光标之间</translation>
    </message>
    <message>
        <source>Full Trace</source>
        <translation>整条曲线</translation>
    </message>
</context>
<context>
    <name>tvn::plotcanvas::NavigationToolbar</name>
    <message>
        <source>Subplot configuration tool</source>
        <translation>子图配置工具</translation>
    </message>
    <message>
        <source>Choose a filename to save to</source>
        <translation>选择保存的文件名</translation>
    </message>
    <message>
        <source>Error saving file</source>
        <translation>保存文件出错</translation>
    </message>
</context>
<context>
    <name>tvn::dspui::Spectrumformparm</name>
    <message>
        <source>Please enter a whole number for &quot;%1&quot;.</source>
        <translation>请为“%1”输入一个整数。</translation>
    </message>
</context>
<context>
    <name>tvn::trace::DataFilter</name>
    <message>
        <source>Filter</source>
        <translation>滤波</translation>
    </message>
    <message>
        <source>the low cut-off must be below the high cut-off</source>
        <translation>低截止频率必须低于高截止频率</translation>
    </message>
</context>
<context>
    <name>tvn::trace::ModelessDialog</name>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>tvn::trace::Flatteningform</name>
    <message>
        <source>Baseline Fit</source>
        <translation>基线拟合</translation>
    </message>
    <message>
        <source>segmentation must be a whole number</source>
        <translation>分段长度必须是整数</translation>
    </message>
</context>
<context>
    <name>tvn::trace::Denoise</name>
    <message>
        <source>Denoise</source>
        <translation>降噪</translation>
    </message>
    <message>
        <source>polyorder must be less than window_length</source>
        <translation>polyorder 必须小于 window_length</translation>
    </message>
    <message>
        <source>deriv must not exceed polyorder</source>
        <translation>deriv 不能大于 polyorder</translation>
    </message>
    <message>
        <source>kernel_size must be odd</source>
        <translation>kernel_size 必须是奇数</translation>
    </message>
</context>
<context>
    <name>tvn::trace::DataEvalDia</name>
    <message>
        <source>Data Eval</source>
        <translation>数据计算</translation>
    </message>
    <message>
        <source>Enter an expression.</source>
        <translation>请输入表达式。</translation>
    </message>
    <message>
        <source>The expression is longer than %1 characters.</source>
        <translation>表达式超过 %1 个字符。</translation>
    </message>
    <message>
        <source>The expression cannot assign to a name.</source>
        <translation>表达式不能给名称赋值。</translation>
    </message>
    <message>
        <source>Unknown channel: %1</source>
        <translation>未知通道：%1</translation>
    </message>
</context>
<context>
    <name>tvn::trace::IvCurve</name>
    <message>
        <source>IV Curve</source>
        <translation>I-V 曲线</translation>
    </message>
    <message>
        <source>Choose two different channels for current and voltage.</source>
        <translation>请为电流和电压选择两个不同的通道。</translation>
    </message>
</context>
<context>
    <name>tvn::trace::DataSelect</name>
    <message>
        <source>Concat Sweeps</source>
        <translation>合并扫描</translation>
    </message>
</context>
<context>
    <name>Huestripform</name>
    <message>
        <source>Dialog</source>
        <translation>颜色列表</translation>
    </message>
    <message>
        <source>Segment</source>
        <translation>分段</translation>
    </message>
    <message>
        <source>List Num</source>
        <translation>列表数</translation>
    </message>
    <message>
        <source>Colormap</source>
        <translation>颜色映射</translation>
    </message>
    <message>
        <source>Alpha</source>
        <translation>透明度</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>文本标签</translation>
    </message>
    <message>
        <source>From Start</source>
        <translation>从头开始</translation>
    </message>
    <message>
        <source>Evenly</source>
        <translation>均匀</translation>
    </message>
    <message>
        <source>From End</source>
        <translation>从末尾</translation>
    </message>
</context>
<context>
    <name>tvn::widgets::ColorListLayout</name>
    <message>
        <source>From Colormap...</source>
        <translation>从颜色映射...</translation>
    </message>
</context>
<context>
    <name>HuechooserSel</name>
    <message>
        <source>“%1” is not a colour. Type a colour name (red, tab:blue, xkcd:sky blue) or a hex colour (#d62728, #d6272880).</source>
        <translation>“%1”不是颜色。请输入颜色名（red、tab:blue、xkcd:sky blue）或十六进制颜色（#d62728、#d6272880）。</translation>
    </message>
</context>
<context>
    <name>Huechoosersheet</name>
    <message>
        <source>Color Selector</source>
        <translation>颜色选择器</translation>
    </message>
    <message>
        <source>Base Color</source>
        <translation>基本颜色</translation>
    </message>
    <message>
        <source>Selected Color  </source>
        <translation>已选颜色  </translation>
    </message>
    <message>
        <source>Tableau Color</source>
        <translation>Tableau 颜色</translation>
    </message>
    <message>
        <source>Alpha  </source>
        <translation>透明度  </translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>CSS Color</source>
        <translation>CSS 颜色</translation>
    </message>
</context>
<context>
    <name>Wizard</name>
    <message>
        <source>Wizard</source>
        <translation>向导</translation>
    </message>
    <message>
        <source>Asexgrid </source>
        <translation>坐标轴网格 </translation>
    </message>
    <message>
        <source>Figure Size</source>
        <translation>图形尺寸</translation>
    </message>
    <message>
        <source>Width/cm</source>
        <translation>宽度/cm</translation>
    </message>
    <message>
        <source>Height/cm</source>
        <translation>高度/cm</translation>
    </message>
    <message>
        <source>Axes Grids</source>
        <translation>坐标轴网格</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>行数</translation>
    </message>
    <message>
        <source>Cols</source>
        <translation>列数</translation>
    </message>
    <message>
        <source>Add Axes</source>
        <translation>添加坐标轴</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>新建列</source>
        <translation>新建列</translation>
    </message>
    <message>
        <source>新建行</source>
        <translation>新建行</translation>
    </message>
    <message>
        <source>Set Axes Type</source>
        <translation>设置坐标轴类型</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
</context>
<context>
    <name>tvn::chart::AxesWizard</name>
    <message>
        <source>The grid holds %1 axes; one figure holds at most %2.</source>
        <translation>网格中有 %1 个坐标轴；一个图形最多容纳 %2 个。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>This layout cannot be built:</source>
        <translation>无法构建此布局：</translation>
    </message>
</context>
<context>
    <name>StatEditor</name>
    <message>
        <source>Alert</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>the sheet has no column &apos;%1&apos;</source>
        <translation>表中没有列“%1”</translation>
    </message>
    <message>
        <source>color: &apos;%1&apos; is no colour</source>
        <translation>color：“%1”不是颜色</translation>
    </message>
</context>
<context>
    <name>SNSDISEditer</name>
    <message>
        <source>hue_norm: %1</source>
        <translation>hue_norm：%1</translation>
    </message>
</context>
<context>
    <name>Matrixplotform</name>
    <message>
        <source>hue takes one column, not %1</source>
        <translation>hue 只能选一列，不能选 %1 列</translation>
    </message>
</context>
<context>
    <name>Fiddleplotform</name>
    <message>
        <source>%1 must be a number, not &apos;%2&apos;</source>
        <translation>%1 必须是数，而不是“%2”</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>快捷方式</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>驱动器</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>tvn::chart::Fig2DCore</name>
    <message>
        <source>Figure settings</source>
        <translation>图形设置</translation>
    </message>
    <message>
        <source>Axes settings of %1</source>
        <translation>%1 的坐标轴设置</translation>
    </message>
    <message>
        <source>Settings of %1</source>
        <translation>%1 的设置</translation>
    </message>
    <message>
        <source>Add %1</source>
        <translation>添加 %1</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>删除 %1</translation>
    </message>
    <message>
        <source>Add twin %1</source>
        <translation>添加双轴 %1</translation>
    </message>
    <message>
        <source>Delete the twin axes %1 first</source>
        <translation>请先删除双轴 %1</translation>
    </message>
</context>
<context>
    <name>tvn::chartdoc::StatDocument</name>
    <message>
        <source>Plot Setup</source>
        <translation>绘图设置</translation>
    </message>
    <message>
        <source>Figure settings</source>
        <translation>图形设置</translation>
    </message>
    <message>
        <source>the figure would be larger than %1 pixels a side</source>
        <translation>图形每边将超过 %1 像素</translation>
    </message>
</context>
<context>
    <name>columngroupsForm</name>
    <message>
        <source>fill</source>
        <translation>填充</translation>
    </message>
    <message>
        <source>show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>barLabel</source>
        <translation>柱标签</translation>
    </message>
    <message>
        <source>linewidth</source>
        <translation>线宽</translation>
    </message>
    <message>
        <source>linestyle</source>
        <translation>线型</translation>
    </message>
    <message>
        <source>edgecolor</source>
        <translation>边框颜色</translation>
    </message>
    <message>
        <source>facecolor</source>
        <translation>填充颜色</translation>
    </message>
    <message>
        <source>Hatch</source>
        <translation>填充图案</translation>
    </message>
    <message>
        <source>width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>value labels</source>
        <translation>数值标签</translation>
    </message>
    <message>
        <source>label type</source>
        <translation>标签类型</translation>
    </message>
    <message>
        <source>font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>padding</source>
        <translation>间距</translation>
    </message>
    <message>
        <source>fmt</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Applied to all bars</source>
        <translation>应用到所有柱</translation>
    </message>
</context>
<context>
    <name>EventEditer</name>
    <message>
        <source>linestyles</source>
        <translation>线型</translation>
    </message>
    <message>
        <source>linewidth</source>
        <translation>线宽</translation>
    </message>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>lineoffsets</source>
        <translation>线偏移</translation>
    </message>
    <message>
        <source>linelengths</source>
        <translation>线长度</translation>
    </message>
</context>
<context>
    <name>Dialog_dropdata</name>
    <message>
        <source>Add Data Range</source>
        <translation>添加数据范围</translation>
    </message>
</context>
<context>
    <name>DotformForm</name>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>标记</translation>
    </message>
    <message>
        <source>style</source>
        <translation>样式</translation>
    </message>
    <message>
        <source>size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>edgewidth</source>
        <translation>边框宽度</translation>
    </message>
    <message>
        <source>edgecolor</source>
        <translation>边框颜色</translation>
    </message>
    <message>
        <source>facecolor</source>
        <translation>填充颜色</translation>
    </message>
    <message>
        <source>fillstyle</source>
        <translation>填充样式</translation>
    </message>
    <message>
        <source>Applied to all scatter</source>
        <translation>应用到全部散点</translation>
    </message>
</context>
<context>
    <name>ParmDialog</name>
    <message>
        <source>Preprocessing</source>
        <translation>预处理</translation>
    </message>
    <message>
        <source>Wavelets</source>
        <translation>小波</translation>
    </message>
    <message>
        <source>Resampling</source>
        <translation>重采样</translation>
    </message>
    <message>
        <source>LowPass Filter</source>
        <translation>低通滤波</translation>
    </message>
    <message>
        <source>Savgol_filter</source>
        <translation>Savgol 滤波</translation>
    </message>
    <message>
        <source>window_length</source>
        <translation>窗口长度</translation>
    </message>
    <message>
        <source>polyorder</source>
        <translation>多项式阶数</translation>
    </message>
    <message>
        <source>Data Range</source>
        <translation>数据范围</translation>
    </message>
    <message>
        <source>In Cursor</source>
        <translation>光标之间</translation>
    </message>
    <message>
        <source>Full Trace</source>
        <translation>整条曲线</translation>
    </message>
    <message>
        <source>General Setup</source>
        <translation>常规设置</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Baseline</source>
        <translation>基线</translation>
    </message>
    <message>
        <source>Threhold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>fluctuation</source>
        <translation>波动</translation>
    </message>
    <message>
        <source>fluctuation2</source>
        <translation>波动2</translation>
    </message>
    <message>
        <source>ignore time less/ms:</source>
        <translation>忽略短于(ms)：</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>ClusterNum</source>
        <translation>聚类数</translation>
    </message>
    <message>
        <source>Kernel Size</source>
        <translation>核大小</translation>
    </message>
    <message>
        <source>BaseLineNum</source>
        <translation>基线点数</translation>
    </message>
    <message>
        <source>StopNum</source>
        <translation>终止点数</translation>
    </message>
    <message>
        <source>StopDiff</source>
        <translation>终止差值</translation>
    </message>
</context>
<context>
    <name>hist2dedit</name>
    <message>
        <source>lg Label</source>
        <translation>图例标签</translation>
    </message>
    <message>
        <source>Color map</source>
        <translation>颜色映射</translation>
    </message>
    <message>
        <source>Lut</source>
        <translation>色阶数</translation>
    </message>
    <message>
        <source>Norm</source>
        <translation>归一化</translation>
    </message>
    <message>
        <source>Color clim</source>
        <translation>颜色范围</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Color Alpha</source>
        <translation>颜色透明度</translation>
    </message>
    <message>
        <source>Bins</source>
        <translation>分组数</translation>
    </message>
    <message>
        <source>Xaxis</source>
        <translation>X 轴</translation>
    </message>
    <message>
        <source>Yaxis</source>
        <translation>Y 轴</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <source>xMin</source>
        <translation>x 最小值</translation>
    </message>
    <message>
        <source>xMax</source>
        <translation>x 最大值</translation>
    </message>
    <message>
        <source>yMin</source>
        <translation>y 最小值</translation>
    </message>
    <message>
        <source>yMax</source>
        <translation>y 最大值</translation>
    </message>
    <message>
        <source>Density</source>
        <translation>密度</translation>
    </message>
    <message>
        <source>BarLocator:</source>
        <translation>色条刻度定位：</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Num</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>基数</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>长度</translation>
    </message>
    <message>
        <source>Pad</source>
        <translation>间距</translation>
    </message>
    <message>
        <source>Bar fmt:</source>
        <translation>色条格式：</translation>
    </message>
    <message>
        <source>fmt</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Vmax</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Bar Show</source>
        <translation>显示色条</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>pos</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>fraction</source>
        <translation>比例</translation>
    </message>
    <message>
        <source>spacing</source>
        <translation>间隔</translation>
    </message>
    <message>
        <source>aspect</source>
        <translation>长宽比</translation>
    </message>
    <message>
        <source>Bar Label</source>
        <translation>色条标签</translation>
    </message>
    <message>
        <source>Loc</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>pad</source>
        <translation>内边距</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Applied to all sckde</source>
        <translation>应用到全部密度散点</translation>
    </message>
</context>
<context>
    <name>ovaldotformForm</name>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>标记</translation>
    </message>
    <message>
        <source>style</source>
        <translation>样式</translation>
    </message>
    <message>
        <source>size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>edgewidth</source>
        <translation>边框宽度</translation>
    </message>
    <message>
        <source>edgecolor</source>
        <translation>边框颜色</translation>
    </message>
    <message>
        <source>facecolor</source>
        <translation>填充颜色</translation>
    </message>
    <message>
        <source>fillstyle</source>
        <translation>填充样式</translation>
    </message>
    <message>
        <source>ellipse</source>
        <translation>椭圆</translation>
    </message>
    <message>
        <source>linewidth</source>
        <translation>线宽</translation>
    </message>
    <message>
        <source>linestyle</source>
        <translation>线型</translation>
    </message>
    <message>
        <source>Applied to all scatter</source>
        <translation>应用到全部散点</translation>
    </message>
</context>
<context>
    <name>sckdeedit</name>
    <message>
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Color map</source>
        <translation>颜色映射</translation>
    </message>
    <message>
        <source>Lut</source>
        <translation>色阶数</translation>
    </message>
    <message>
        <source>Norm</source>
        <translation>归一化</translation>
    </message>
    <message>
        <source>Color clim</source>
        <translation>颜色范围</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Color Alpha</source>
        <translation>颜色透明度</translation>
    </message>
    <message>
        <source>Marker Size</source>
        <translation>标记大小</translation>
    </message>
    <message>
        <source>Markerstyle</source>
        <translation>标记样式</translation>
    </message>
    <message>
        <source>BarLocator:</source>
        <translation>色条刻度定位：</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Num</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>基数</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>长度</translation>
    </message>
    <message>
        <source>Pad</source>
        <translation>间距</translation>
    </message>
    <message>
        <source>Bar fmt:</source>
        <translation>色条格式：</translation>
    </message>
    <message>
        <source>fmt</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Vmax</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Bar Show</source>
        <translation>显示色条</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>pos</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>fraction</source>
        <translation>比例</translation>
    </message>
    <message>
        <source>Applied to all sckde</source>
        <translation>应用到全部密度散点</translation>
    </message>
    <message>
        <source>spacing</source>
        <translation>间隔</translation>
    </message>
    <message>
        <source>aspect</source>
        <translation>长宽比</translation>
    </message>
    <message>
        <source>Bar Label</source>
        <translation>色条标签</translation>
    </message>
    <message>
        <source>Loc</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>pad</source>
        <translation>内边距</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
</context>
<context>
    <name>OLSdailog</name>
    <message>
        <source>OLS FIT</source>
        <translation>最小二乘拟合</translation>
    </message>
    <message>
        <source>X column</source>
        <translation>X 列</translation>
    </message>
    <message>
        <source>Y column</source>
        <translation>Y 列</translation>
    </message>
</context>
<context>
    <name>TvnStatusbar</name>
    <message>
        <source>New Version is available!</source>
        <translation>有新版本可用！</translation>
    </message>
</context>
<context>
    <name>StatFigure</name>
    <message>
        <source>%1 x %2 variables are more than %3 a side; choose the variables to pair</source>
        <translation>%1 x %2 个变量超过每边 %3 个；请选择要配对的变量</translation>
    </message>
    <message>
        <source>a pair figure of %1 panels draws each of its rows %1 times: it takes at most %2 rows, and the sheet holds %3; sample the rows or pair fewer variables</source>
        <translation>%1 个子图的配对图将每一行绘制 %1 次：最多处理 %2 行，而表格有 %3 行；请对行抽样或配对更少的变量</translation>
    </message>
    <message>
        <source>the figure would be %1 x %2 pixels, more than %3 a side; choose a smaller height or aspect, or fewer panels</source>
        <translation>图形将为 %1 x %2 像素，每边超过 %3；请选择更小的高度或宽高比，或更少的子图</translation>
    </message>
    <message>
        <source>%1 panels are more than %2; choose row and col columns with fewer values</source>
        <translation>%1 个子图超过 %2 个；请选择取值更少的行列变量</translation>
    </message>
</context>
</TS>
